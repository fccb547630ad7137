// Two phones talking through the chat server: the man's phone runs the chat screen, the woman's is a bare
// client. Every kind both ways, read receipts and unread counts, delivery to a phone that was away, the retry
// of a message a cut connection failed, and the date invitations' answers from both sides.

#include "tests/Classes/chat/ChatScreenFixture.h"
#include "tests/support/KeyboardDriver.h"

#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/dates/KRChatDatingViewController.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/TimeZone.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Zip.h"
#include "Platform/Net/ImageCache.h"

#include <QDir>
#include <QFile>

#include <set>

namespace {

using namespace chat_screen_test;

QString writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = fnd::Sandbox::temporaryPath() + QLatin1Char('/') + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

int typeOf(const MessagePtr& m) { return m && m->firstBody() ? static_cast<int>(m->firstBody()->messageBodyType()) : 0; }

QString textOf(const MessagePtr& m) {
  const auto body = m ? std::dynamic_pointer_cast<clients::IMTextMessageBody>(m->firstBody()) : nullptr;
  return body ? body->text() : QString();
}

std::vector<MessagePtr> datingCommands(const Partner& p) {
  std::vector<MessagePtr> out;
  for (const auto& m : p.commands) {
    if (IMMessage_Extension::commandAction(*m) == IMMessage_Extension::kDatingCommand) out.push_back(m);
  }
  return out;
}

QString commandStatusOf(const MessagePtr& m) {
  return m && m->ext() ? QString::number(m->ext()->value(QStringLiteral("status")).toInt()) : QString();
}

class KRChatTwoPhoneTest : public ChatScreenFixture {
 protected:
  // An invitation's ext as the screens write it, for a date in `hours` hours.
  static QJsonObject invitationExt(double hours) {
    return {{"type", 2},
            {"content", QJsonObject{{"theme", "1,3"},
                                    {"time", qint64(std::floor(fnd::Clock::now() + hours * 3600))},
                                    {"place", "湖边"},
                                    {"content", "带上相机"},
                                    {"status", 1}}}};
  }
  void press(const QString& messageId, const QString& action) {
    chat_->routerEventWithName(kRouterEventDatingBubbleTapEventName,
                               {{kRouterEventMessageKey, routerValueOfMessage(rowOf(messageId))},
                                {QStringLiteral("action"), action}});
  }
  // The woman answers one of the man's invitations.
  void partnerAnswers(const MessagePtr& invitation, int status) {
    const QString brief = IMMessage_Extension::briefMessageid(*invitation).value_or(QString());
    partnerSends(std::make_shared<clients::IMCommandMessageBody>(IMMessage_Extension::kDatingCommand),
                 QJsonObject{{"messageid", brief}, {"status", status}});
  }
  int tipRows() const {
    int n = 0;
    for (const auto& row : chat_->dataSource()) {
      const auto* s = std::get_if<QString>(&row);
      n += s && !s->startsWith(KRChatViewController::kTimePrefix) && *s != KRChatViewController::kWelcome ? 1 : 0;
    }
    return n;
  }
  QString lastTip() const {
    QString tip;
    for (const auto& row : chat_->dataSource()) {
      const auto* s = std::get_if<QString>(&row);
      if (s && !s->startsWith(KRChatViewController::kTimePrefix) && *s != KRChatViewController::kWelcome) tip = *s;
    }
    return tip;
  }
  int postsTo(const QString& suffix) const {
    const auto calls = standin_->service().calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) {
      return c.method == QStringLiteral("POST") && c.path.endsWith(suffix);
    }));
  }
};

TEST_F(KRChatTwoPhoneTest, EveryKindGoesBothWaysAndReadReceiptsComeBack) {
  const auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto archive = fnd::Bundle::mainBundle().pathForResource(QStringLiteral("bunny"), QStringLiteral("zip"));
  ASSERT_TRUE(archive.has_value());
  ASSERT_TRUE(fnd::Zip::unzipFile(*archive, KREmotionManager::expressionDirectory() + QStringLiteral("/bunny")));

  chat_->didSendText(QStringLiteral("早安"));
  chat_->didSendExpressionWithPackage(QStringLiteral("bunny"), 12);  // past the last sticker: nothing
  chat_->didSendExpressionWithPackage(QStringLiteral("bunny"), 0);
  chat_->sendImageMessage(testPhoto());
  auto voice = std::make_shared<clients::IMVoiceMessageBody>();
  voice->setLocalPath(writeFile(QStringLiteral("v.amr"), QByteArray("#!AMR\n") + QByteArray(600, '\x3c')));
  voice->setDisplayName(QStringLiteral("v.amr"));
  voice->setDuration(3);
  chat_->sendAudioMessage(voice);
  chat_->videoRecordViewControllerDismissWithVideoPath(*KRVideoRecordViewController::create(),
                                                       writeFile(QStringLiteral("c.mp4"), QByteArray(4000, '\x01')));
  ASSERT_TRUE(runUntil([&] { return partner->received.size() >= 5; }, 15));
  ASSERT_EQ(partner->received.size(), 5u);
  std::vector<int> kinds;
  for (const auto& m : partner->received) kinds.push_back(typeOf(m));
  // Attachments go up first, so those may arrive in any order after the texts.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{1, 1, 2, 3, 5}));
  const auto sticker = partner->received[1];
  EXPECT_EQ(IMMessage_Extension::messageCustomType(*sticker), 1);
  EXPECT_EQ(sticker->ext()->value("content").toObject().value("package").toString(), QStringLiteral("bunny"));
  // Each of my rows ends delivered.
  ASSERT_TRUE(waitForRows([&] {
    const auto rows = models();
    return rows.size() == 5u && std::all_of(rows.begin(), rows.end(), [](const auto& m) { return m->status() == 2; });
  }, 10));

  // Hers, shown on my screen as they come.
  partnerSendsText(QStringLiteral("到了吗 www.korrin.example"));
  auto picture = std::make_shared<clients::IMImageMessageBody>();
  picture->setLocalPath(writeFile(QStringLiteral("p.jpg"), QByteArray(2000, '\x22')));
  picture->setThumbnailLocalPath(picture->localPath());
  partnerSends(picture);
  auto place = std::make_shared<clients::IMLocationMessageBody>();
  place->setAddress(QStringLiteral("湖滨路 18 号"));
  place->setLatitude(30.25);
  place->setLongitude(120.16);
  partnerSends(place);
  const auto invitation = partnerSendsText(QString(), invitationExt(24));
  ASSERT_TRUE(waitForRows([&] { return models().size() == 9u; }, 10));
  const auto rows = models();
  EXPECT_EQ(rows[5]->content(), QStringLiteral("到了吗 www.korrin.example"));
  EXPECT_EQ(rows[6]->type(), 2);
  EXPECT_EQ(rows[7]->type(), 4);
  EXPECT_EQ(rows[8]->customType(), 2);
  EXPECT_EQ(rows[8]->dating()->status(), 1);
  EXPECT_FALSE(rows[8]->isSender());
  // Shown is read: her phone hears it for what reached my screen.
  ASSERT_TRUE(runUntil([&] {
    return std::any_of(partner->read.begin(), partner->read.end(),
                       [&](const auto& r) { return r.chatId == invitation->messageId(); });
  }, 10));
}

// Both avatars downloaded before; she reads what I send. Through the send, its row and her read receipt, every
// avatar that was on the screen shows its picture in every frame: rows that did not change are not set up again,
// and one set up again with its own picture neither blanks nor fades.
TEST_F(KRChatTwoPhoneTest, EveryAvatarKeepsItsPictureThroughASendAndHerReadReceipt) {
  const QColor his(40, 90, 200);
  const QColor hers(230, 120, 40);
  const auto info = KRUserInfo::shareInfo();
  const auto avatar = [](qint64 id, int gender, const char* path) {
    return std::make_shared<KRRestUser>(QJsonObject{
        {"id", id},
        {"gender", gender},
        {"email", "screen@korrin.test"},
        {"avatar", QJsonObject{{"host", "avatar.korrin.test"}, {"path", path}}}});
  };
  info->setMe(avatar(couple_.maleId, 1, "he.jpg"));
  info->setOther(avatar(couple_.femaleId, 2, "she.jpg"));
  for (const auto& [user, colour] : {std::pair{info->me(), his}, std::pair{info->other(), hers}}) {
    QImage bitmap(80, 80, QImage::Format_RGB32);
    bitmap.fill(colour);
    net::ImageCache::sharedImageCache()->storeImage(ui::Image::make(bitmap, 2), std::nullopt,
                                                    net::ImageCache::cacheKeyForURL(*user->avatar()->getURL()));
  }
  const auto partner = partnerPhone();
  const qint64 start = qint64(fnd::Clock::now() * 1000) - 600000;
  for (int i = 0; i < 6; ++i) stored(QStringLiteral("第%1句").arg(i), start + i * 1000, i % 2 == 0);
  ASSERT_NE(openChat(), nullptr);
  std::set<QString> before;
  for (const auto& m : models()) before.insert(m->messageId());
  ASSERT_EQ(before.size(), 6u);
  const auto heard = std::make_shared<Partner>();
  IMClient::sharedClient()->addDelegate(heard);

  const double barTop = chat_->inputToolbar()->convertRectToView(chat_->inputToolbar()->bounds(), nullptr).minY();
  chat_->didSendText(QStringLiteral("在吗"));
  bool acked = false;
  int after = 0;
  int seen = 0;
  for (int beat = 0; beat < 900 && after < 40; ++beat) {
    (void)runUntil([] { return false; }, 0.005);
    advance(1.0 / 60);
    if (!acked && !partner->received.empty()) {
      partnerClient_->sendReadAckForMessage(partner->received.back());
      acked = true;
    }
    if (!heard->read.empty()) ++after;
    const QImage shot = window()->renderImage();
    const double scale = shot.width() / window()->bounds().width();
    for (const auto& visible : chat_->tableView()->visibleCells()) {
      const auto cell = std::dynamic_pointer_cast<KRChatViewCell>(visible);
      if (!cell || !cell->messageModel() || !before.count(cell->messageModel()->messageId())) continue;
      const auto head = cell->headImageView();
      const ui::Point centre = head->convertPointToView(head->bounds().center(), nullptr);
      if (centre.y < 64 + 4 || centre.y > barTop - 4) continue;
      const QColor expected = cell->messageModel()->isSender() ? his : hers;
      const QColor shown = shot.pixelColor(int(centre.x * scale), int(centre.y * scale));
      ++seen;
      ASSERT_TRUE(std::abs(shown.red() - expected.red()) <= 2 && std::abs(shown.green() - expected.green()) <= 2 &&
                  std::abs(shown.blue() - expected.blue()) <= 2)
          << "beat " << beat << ": the avatar of " << cell->messageModel()->content().toStdString() << " shows "
          << shown.name().toStdString();
    }
  }
  IMClient::sharedClient()->removeDelegate(heard);
  EXPECT_TRUE(acked) << "her phone got the message";
  EXPECT_GE(after, 40) << "her read receipt came back";
  EXPECT_GT(seen, 100);
}

TEST_F(KRChatTwoPhoneTest, UnreadUntilOpenedDeliveredAfterBeingAwayAndPushedOnlyWhenSent) {
  auto partner = partnerPhone();
  partnerSendsText(QStringLiteral("一"));
  partnerSendsText(QStringLiteral("二"));
  ASSERT_TRUE(runUntil([&] { return KRChatManager::shareInstance()->unreadMessageCount() == 2; }, 10));
  ASSERT_NE(openChat(), nullptr);
  EXPECT_EQ(KRChatManager::shareInstance()->unreadMessageCount(), 0);
  EXPECT_EQ(texts(), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));

  // She is away: the server keeps my message for her phone, and the service is asked to push its text.
  bool off = false;
  partnerClient_->logoff(false, [&](const auto&) { off = true; });
  ASSERT_TRUE(runUntil([&] { return off; }));
  KRChatManager::shareInstance()->setIsOtherLogin(false);
  chat_->didSendText(QStringLiteral("你在吗"));
  ASSERT_TRUE(waitForRows([&] { return !models().empty() && models().back()->status() == 2; }, 10));
  ASSERT_TRUE(runUntil([&] { return postsTo(QStringLiteral("/device/notify/")) == 1; }, 10));
  partner = partnerPhone();
  ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }, 10));
  EXPECT_EQ(textOf(partner->received.back()), QStringLiteral("你在吗"));

  // The connection is cut: the message fails and nothing is pushed; its retry sends it once the server is back.
  server_->stop();
  ASSERT_TRUE(runUntil([&] { return !IMClient::sharedClient()->isConnected(); }, 10));
  chat_->didSendText(QStringLiteral("断线时"));
  ASSERT_TRUE(waitForRows([&] { return models().back()->status() == 3; }, 10));
  ASSERT_TRUE(server_->start());
  ASSERT_TRUE(waitUntil([&] { return IMClient::sharedClient()->isConnected() && partnerClient_->isConnected(); }, 60));
  drainMainQueue();
  EXPECT_EQ(postsTo(QStringLiteral("/device/notify/")), 1);

  const auto& table = chat_->tableView();
  const int last = static_cast<int>(chat_->dataSource().size()) - 1;
  table->scrollToRowAtIndexPath({last, 0}, ui::TableViewScrollPosition::Bottom, false);
  window()->layoutIfNeeded();
  const auto cell = std::dynamic_pointer_cast<KRChatViewCell>(table->cellForRowAtIndexPath({last, 0}));
  ASSERT_NE(cell, nullptr);
  ASSERT_FALSE(cell->retryButton()->isHidden());
  // The button's own action: the spinner shows at once, before the client answers.
  cell->retryButtonPressed();
  EXPECT_EQ(models().back()->status(), 1);
  const auto spinning = std::dynamic_pointer_cast<KRChatViewCell>(table->cellForRowAtIndexPath({last, 0}));
  ASSERT_NE(spinning, nullptr);
  EXPECT_TRUE(spinning->activtiy()->isAnimating());
  ASSERT_TRUE(waitForRows([&] { return models().back()->status() == 2; }, 10));
  ASSERT_TRUE(runUntil([&] { return postsTo(QStringLiteral("/device/notify/")) == 2; }, 10));
  ASSERT_TRUE(runUntil([&] { return textOf(partner->received.back()) == QStringLiteral("断线时"); }, 10));
}

// What reaches the open chat is read: the store says so at once, not only when the chat is left, so a phone that
// ends with the chat open counts none of it unread when it starts again. So are the messages the server kept for
// a phone that was away, handed over while the chat is open.
TEST_F(KRChatTwoPhoneTest, WhatArrivesWhileTheChatIsOpenIsStoredRead) {
  auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  partnerSendsText(QStringLiteral("一"));
  partnerSendsText(QStringLiteral("二"));
  ASSERT_TRUE(waitForRows([&] { return models().size() == 2u; }, 10));
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->unreadCount(partnerId_), 0);
  EXPECT_EQ(KRChatManager::shareInstance()->unreadMessageCount(), 0);

  bool off = false;
  IMClient::sharedClient()->logoff(false, [&](const auto&) { off = true; });
  ASSERT_TRUE(runUntil([&] { return off; }));
  partnerSendsText(QStringLiteral("三"));
  ASSERT_TRUE(login(IMClient::sharedClient(), me_, standin::CoupleService::chatLoginPassword(imPwd(couple_.maleId))));
  ASSERT_TRUE(waitForRows([&] { return models().size() == 3u; }, 10));
  EXPECT_EQ(texts().back(), QStringLiteral("三"));
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->unreadCount(partnerId_), 0);
}

// Typed and sent with the keyboard's return: white space alone is no message, and stays in the bar.
TEST_F(KRChatTwoPhoneTest, TextOfWhiteSpaceAloneIsNotSent) {
  const auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto& bar = chat_->inputToolbar();
  driver().tap(bar->textView());
  ASSERT_TRUE(bar->isFirstResponder());
  korrintest::KeyboardDriver keys(window());
  for (const QString& blank : {QStringLiteral("   "), QStringLiteral("\u3000\u3000"), QStringLiteral(" \t \u00a0")}) {
    SCOPED_TRACE(blank.toStdString());
    bar->textView()->clearText();
    ASSERT_TRUE(keys.type(blank));
    ASSERT_TRUE(keys.pressReturn());
    settleList();
    EXPECT_TRUE(models().empty());
    EXPECT_EQ(bar->textView()->text(), blank);
  }
  bar->textView()->clearText();
  ASSERT_TRUE(keys.type(QStringLiteral("  在吗 ")));
  ASSERT_TRUE(keys.pressReturn());
  ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }, 10));
  (void)runUntil([] { return false; }, 0.5);
  ASSERT_EQ(partner->received.size(), 1u);
  EXPECT_EQ(textOf(partner->received[0]), QStringLiteral("  在吗 "));
}

// The program ended while two of his messages were on their way: one had reached the server for her, the other
// never left the phone. After the restart neither spins: both offer their retry; her phone's receipt, once she
// is back, settles the first, and the retry sends the second.
TEST_F(KRChatTwoPhoneTest, MessagesLeftSendingWhenTheProgramEndedOfferTheirRetryAndADeliverySettlesThem) {
  auto reached = std::make_shared<IMMessage>(partnerId_, IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(QStringLiteral("到家了"))});
  bool sent = false;
  IMClient::sharedClient()->asyncSendMessage(reached, [&](const auto&, const auto& e) { sent = !e; });
  ASSERT_TRUE(runUntil([&] { return sent; }, 10));
  const auto never = stored(QStringLiteral("晚安"), static_cast<qint64>(fnd::Clock::now() * 1000), true);
  const auto store = IMClient::sharedClient()->messageStore();
  // What the ended run left behind: both still marked sending.
  for (const auto& m : {reached, never}) ASSERT_TRUE(store->setDeliveryState(m->messageId(), clients::IMDeliveryState::Sending));

  bool off = false;
  IMClient::sharedClient()->logoff(false, [&](const auto&) { off = true; });
  ASSERT_TRUE(runUntil([&] { return off; }));
  ASSERT_TRUE(login(IMClient::sharedClient(), me_, standin::CoupleService::chatLoginPassword(imPwd(couple_.maleId))));
  for (const auto& m : {reached, never}) {
    EXPECT_EQ(store->message(m->messageId())->deliveryState(), clients::IMDeliveryState::Failed);
  }
  ASSERT_NE(openChat(), nullptr);
  const auto statusOf = [&](const MessagePtr& m) {
    for (const auto& row : models()) {
      if (row->messageId() == m->messageId()) return row->status();
    }
    return 0;
  };
  EXPECT_EQ(statusOf(reached), 3);
  EXPECT_EQ(statusOf(never), 3);

  // She comes back: the server hands her the first, and her receipt settles it here.
  const auto partner = partnerPhone();
  ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }, 10));
  ASSERT_TRUE(waitForRows([&] { return statusOf(reached) == 2; }, 10));
  EXPECT_EQ(store->message(reached->messageId())->deliveryState(), clients::IMDeliveryState::Delivered);

  // The other one goes with a tap on its retry, once.
  const auto bubble = bubbleOfRow(never->messageId());
  ASSERT_NE(bubble, nullptr);
  std::shared_ptr<KRChatViewCell> cell;
  for (auto v = bubble->superview(); v && !cell; v = v->superview()) cell = std::dynamic_pointer_cast<KRChatViewCell>(v);
  ASSERT_NE(cell, nullptr);
  ASSERT_FALSE(cell->retryButton()->isHidden());
  driver().tap(cell->retryButton());
  ASSERT_TRUE(waitForRows([&] { return statusOf(never) == 2; }, 10));
  ASSERT_TRUE(runUntil([&] { return partner->received.size() == 2; }, 10));
  EXPECT_EQ(textOf(partner->received[0]), QStringLiteral("到家了"));
  EXPECT_EQ(textOf(partner->received[1]), QStringLiteral("晚安"));
}

// Her phone's clock runs ahead of his, so what she sends is stamped after his "now". It shows all the same:
// what came before the chat opened is in its first load, and what came while it was open stays after a page.
TEST_F(KRChatTwoPhoneTest, HerMessagesStampedByAClockAheadOfHisShowAndStayAfterAPage) {
  partnerPhone();
  const auto sendAhead = [&](const QString& text) {
    auto m = std::make_shared<IMMessage>(me_, IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(text)});
    m->setTimestamp(static_cast<qint64>(fnd::Clock::now() * 1000) + 90'000);
    bool done = false;
    std::optional<fnd::Error> error;
    // A message sent again keeps the stamp it has, as her phone's own clock gave it.
    partnerClient_->asyncResendMessage(m, [&](const auto&, const auto& e) {
      done = true;
      error = e;
    });
    EXPECT_TRUE(runUntil([&] { return done; }) && !error);
    EXPECT_TRUE(runUntil([&] { return IMClient::sharedClient()->messageStore()->contains(m->messageId()); }, 10));
    drainMainQueue();
    return m;
  };
  stored(QStringLiteral("昨天的"), static_cast<qint64>(fnd::Clock::now() * 1000) - 86'400'000);

  sendAhead(QStringLiteral("先到的"));
  ASSERT_NE(openChat(), nullptr);
  EXPECT_EQ(texts(), (QStringList{QStringLiteral("昨天的"), QStringLiteral("先到的")}));

  sendAhead(QStringLiteral("开着时到的"));
  ASSERT_TRUE(waitForRows([&] { return texts().contains(QStringLiteral("开着时到的")); }, 10));
  chat_->loadMoreMessages();
  settleList();
  EXPECT_EQ(texts(), (QStringList{QStringLiteral("昨天的"), QStringLiteral("先到的"), QStringLiteral("开着时到的")}));
}

// Her message is in his store when the chat opens, and the chat session hears of it only after the chat asked
// for its first load: that load has it already, and it shows once.
TEST_F(KRChatTwoPhoneTest, AMessageStoredJustAsTheChatOpensShowsOnce) {
  partnerPhone();
  // Told before the chat session, it opens the chat at that very moment.
  struct OpenOnArrival final : clients::IMClientDelegate {
    std::function<void()> open;
    void didReceiveMessage(const Message&) override {
      if (const auto now = std::exchange(open, {})) now();
    }
  };
  const auto probe = std::make_shared<OpenOnArrival>();
  probe->open = [] { KRChatManager::shareInstance()->showChatVC(); };
  const auto client = IMClient::sharedClient();
  client->removeDelegate(KRChatManager::shareInstance());
  client->addDelegate(probe);
  client->addDelegate(KRChatManager::shareInstance());

  partnerSendsText(QStringLiteral("正好到"));
  ASSERT_TRUE(runUntil([&] { return !probe->open; }, 10));
  advance(1.0);
  chat_ = std::dynamic_pointer_cast<KRChatViewController>(KRAppDelegate::topVC());
  ASSERT_NE(chat_, nullptr);
  settleList();
  EXPECT_EQ(texts(), QStringList{QStringLiteral("正好到")});
}

// Each row: who invites, the answer (from the man's bubble, or the woman's command), what the woman's phone
// hears, and the invitation's status on the man's screen afterwards.
TEST_F(KRChatTwoPhoneTest, InvitationAnswersMoveOnlyByAllowedTransitionsOnBothSides) {
  fnd::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("everCreateChatDating"));
  const auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  struct Case {
    const char* name;
    bool sheInvites;
    double hours;
    QString action;   // the man's bubble button, when he answers
    int herStatus;    // her command's status, when she answers
    QString heard;    // the status her phone hears, empty for none
    int after;
  };
  const Case cases[] = {
      {"he accepts", true, 24, QStringLiteral("accept"), 0, QStringLiteral("2"), 2},
      {"he declines", true, 24, QStringLiteral("refuse"), 0, QStringLiteral("3"), 3},
      {"he cannot withdraw hers", true, 24, QStringLiteral("cancel"), 0, QString(), 1},
      {"he accepts too late", true, -1, QStringLiteral("accept"), 0, QString(), 4},
      {"he withdraws his", false, 24, QStringLiteral("cancel"), 0, QStringLiteral("5"), 5},
      {"he cannot accept his own", false, 24, QStringLiteral("accept"), 0, QString(), 1},
      {"she accepts", false, 24, QString(), 2, QString(), 2},
      {"she declines", false, 24, QString(), 3, QString(), 3},
      {"she calls his off", false, 24, QString(), 5, QString(), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString id;
    MessagePtr mine;
    if (c.sheInvites) {
      const auto m = partnerSendsText(QString(), invitationExt(c.hours));
      id = m->messageId();
    } else {
      QJsonObject content = invitationExt(c.hours).value("content").toObject();
      const auto shown = models().size();
      chat_->didSendDating(content, std::nullopt);
      ASSERT_TRUE(waitForRows([&] {
        return models().size() > shown && models().back()->customType() == 2 && models().back()->status() == 2;
      }, 10));
      mine = models().back()->message();
      id = mine->messageId();
      ASSERT_TRUE(runUntil([&] { return !partner->received.empty() && partner->received.back()->messageId() == id; }, 10));
    }
    ASSERT_TRUE(waitForRows([&] { return rowOf(id) != nullptr; }, 10));
    const auto heardBefore = datingCommands(*partner).size();
    const int tipsBefore = tipRows();
    if (!c.action.isEmpty()) {
      press(id, c.action);
    } else {
      partnerAnswers(mine, c.herStatus);
    }
    if (!c.heard.isEmpty()) {
      ASSERT_TRUE(runUntil([&] { return datingCommands(*partner).size() > heardBefore; }, 10));
      EXPECT_EQ(commandStatusOf(datingCommands(*partner).back()), c.heard);
    }
    waitForRows([&] { return statusOfRow(id) == c.after; }, c.after == 1 ? 1 : 10);
    EXPECT_EQ(statusOfRow(id), c.after);
    EXPECT_EQ(IMMessage_Extension::datingStatus(*IMClient::sharedClient()->messageStore()->message(id)).value_or(0), c.after);
    drainMainQueue();
    EXPECT_EQ(datingCommands(*partner).size(), heardBefore + (c.heard.isEmpty() ? 0 : 1));
    // Her answers that changed something show a tip; a repeat of the same answer adds none.
    if (c.action.isEmpty()) {
      EXPECT_EQ(tipRows(), tipsBefore + (c.after == 1 ? 0 : 1));
      if (c.after != 1) EXPECT_TRUE(lastTip().endsWith(IMMessage_Extension::messageStatus(c.after))) << lastTip().toStdString();
      partnerAnswers(mine, c.herStatus);
      waitForRows([] { return false; }, 0.5);
      EXPECT_EQ(tipRows(), tipsBefore + (c.after == 1 ? 0 : 1));
    }
  }
  // Only the acceptance made a date plan.
  EXPECT_EQ(postsTo(QStringLiteral("/dating/")), 1);
}

TEST_F(KRChatTwoPhoneTest, AnAcceptedInvitationRetriesTheDatePlanAndReachesHerWhenSheComesBack) {
  const auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto invitation = partnerSendsText(QString(), invitationExt(24));
  ASSERT_TRUE(waitForRows([&] { return rowOf(invitation->messageId()) != nullptr; }, 10));
  bool off = false;
  partnerClient_->logoff(false, [&](const auto&) { off = true; });
  ASSERT_TRUE(runUntil([&] { return off; }));

  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 0));
  press(invitation->messageId(), QStringLiteral("accept"));
  ASSERT_TRUE(runUntil([&] { return shownAlert() != nullptr; }, 10));
  EXPECT_EQ(shownAlert()->message(), QStringLiteral("发送失败,是否重新发送"));
  // The acceptance stands from the tap on (the partner has it); its date plan is what is offered again.
  EXPECT_EQ(statusOfRow(invitation->messageId()), 2);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("重发")));
  ASSERT_TRUE(waitForRows([&] { return postsTo(QStringLiteral("/dating/")) == 2; }, 10));
  EXPECT_EQ(statusOfRow(invitation->messageId()), 2);
  // The first accepted invitation of this phone shows the hint once.
  ASSERT_TRUE(runUntil([&] { return shownAlert() && shownAlert()->title() == QStringLiteral("提示"); }, 5));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("everCreateChatDating")));

  // She was away: the acceptance waits on the server for her.
  const auto back = partnerPhone();
  ASSERT_TRUE(runUntil([&] { return !datingCommands(*back).empty(); }, 10));
  EXPECT_EQ(commandStatusOf(datingCommands(*back).back()), QStringLiteral("2"));
}

// He taps 接受 and the plan's request fails: it times out while the couple service holds it (the service stores it
// afterwards), or the service refuses it. 重发 makes one plan: the one the service already holds is taken, also
// when the list of plans fails first (no request goes then, and 重发 is offered again) and when the date lies in
// the service's next month though not in the phone's; a new request goes only when the service has none.
TEST_F(KRChatTwoPhoneTest, RetryingAPlanWhoseRequestTimedOutTakesThePlanTheServiceStoredMeanwhile) {
  fnd::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("everCreateChatDating"));
  (void)partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  auto& service = standin_->service();
  const QString plans = QStringLiteral("/api/v2/user/%1/dating/").arg(me_);
  const QString month = QStringLiteral("/api/v2/lover/%1/dating/").arg(couple_.loversId);
  struct Case {
    const char* name;
    bool stored;      // the request is held past its time-out and stored after it; otherwise refused at once
    bool listFails;   // the first 重发's look at the plans fails
    const char* zone;
    qint64 time;
  };
  const qint64 tomorrow = qint64(fnd::Clock::now()) + 86400;
  // 2023-12-01 00:30 at the service (UTC+8), still 30 November on a phone in UTC.
  const qint64 firstOfDecember = 1701361800;
  const Case cases[] = {
      {"stored after its time-out", true, false, nullptr, tomorrow},
      {"refused", false, false, nullptr, tomorrow + 3600},
      {"stored, the list failing once", true, true, nullptr, tomorrow + 7200},
      {"stored in the service's next month", true, false, "UTC", firstOfDecember},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.zone) ASSERT_TRUE(fnd::TimeZone::setCurrent(QString::fromLatin1(c.zone)));
    QJsonObject ext = invitationExt(24);
    QJsonObject content = ext.value("content").toObject();
    content.insert("time", c.time);
    ext.insert("content", content);
    const auto invitation = partnerSendsText(QString(), ext);
    const QString id = invitation->messageId();
    ASSERT_TRUE(waitForRows([&] { return rowOf(id) != nullptr; }, 10));
    const int before = livePlans();
    const int postsBefore = postsTo(QStringLiteral("/dating/"));
    service.injectFault(c.stored ? standin::Fault::hold(plans, QStringLiteral("POST"))
                                 : standin::Fault::httpStatus(plans, 500, 0));
    press(id, QStringLiteral("accept"));
    if (c.stored) {
      ASSERT_TRUE(runUntil([&] { return service.heldRequests() == 1; }, 10));
      advance(31);
    }
    ASSERT_TRUE(runUntil([&] { return shownAlert() != nullptr; }, 10));
    EXPECT_EQ(shownAlert()->message(), QStringLiteral("发送失败,是否重新发送"));
    EXPECT_EQ(statusOfRow(id), 2);
    if (c.stored) {
      service.releaseHeld();
      ASSERT_TRUE(runUntil([&] { return livePlans() == before + 1; }, 10));
    }
    if (c.listFails) {
      service.injectFault(standin::Fault::httpStatus(month, 500, 0));
      const auto offered = shownAlert();
      ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("重发")));
      ASSERT_TRUE(runUntil([&] { return shownAlert() != nullptr && shownAlert() != offered; }, 10));
      EXPECT_EQ(service.pendingFaults(), 0u);
      EXPECT_EQ(shownAlert()->message(), QStringLiteral("发送失败,是否重新发送"));
      EXPECT_EQ(postsTo(QStringLiteral("/dating/")), postsBefore + 1);
    }
    ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("重发")));
    const auto stored = [&] { return IMClient::sharedClient()->messageStore()->message(id); };
    ASSERT_TRUE(waitForRows([&] { return stored()->ext()->contains(QStringLiteral("datingId")); }, 10));
    EXPECT_EQ(livePlans(), before + 1);
    EXPECT_EQ(postsTo(QStringLiteral("/dating/")), postsBefore + (c.stored ? 1 : 2));
    const auto plan = standin_->database().queryOne(
        "SELECT max(id) AS id FROM records WHERE kind = 'dating' AND lovers_id = ? AND deleted = 0", {couple_.loversId});
    ASSERT_TRUE(plan);
    EXPECT_EQ(stored()->ext()->value(QStringLiteral("datingId")).toInteger(), plan->value(QStringLiteral("id")).toInteger());
    EXPECT_FALSE(stored()->ext()->contains(QStringLiteral("owedAnswer")));
    EXPECT_EQ(statusOfRow(id), 2);
    EXPECT_EQ(shownAlert(), nullptr);
  }
}

TEST_F(KRChatTwoPhoneTest, TheDateKeyOpensTheFormAChangeReplacesTheInvitationAndAPendingOneCanBeDropped) {
  const auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto nav = chat_->navigationController();
  chat_->handleMoreDateKey();
  advance(1.0);
  auto form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->originModel(), nullptr);
  auto dating = std::make_shared<DatingModel>();
  dating->setTheme(QJsonValue(QStringLiteral("2")));
  dating->setDating_time(QJsonValue(qint64(std::floor(fnd::Clock::now())) + 7200));
  dating->setAddress(QJsonValue(QStringLiteral("电影院")));
  dating->setRemark(QJsonValue(QStringLiteral("亲爱的，约吧!")));
  chat_->chatDatingViewController(*form, dating);
  ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }, 10));
  const auto first = partner->received.back();
  EXPECT_EQ(IMMessage_Extension::messageCustomType(*first), 2);
  EXPECT_EQ(first->ext()->value("content").toObject().value("place").toString(), QStringLiteral("电影院"));
  (void)nav->popViewControllerAnimated(false);
  ASSERT_TRUE(waitForRows([&] { return rowOf(first->messageId()) != nullptr; }, 10));

  // Changing it: the old row goes, the new invitation names the one it replaces.
  press(first->messageId(), QStringLiteral("modify"));
  advance(1.0);
  form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->originModel(), nullptr);
  dating->setAddress(QJsonValue(QStringLiteral("湖边")));
  chat_->chatDatingViewController(*form, dating);
  settleList();
  advance(0.5);  // the old row fades out first
  ASSERT_TRUE(runUntil([&] { return partner->received.size() == 2; }, 10));
  const auto second = partner->received.back();
  EXPECT_EQ(second->ext()->value("replacedId").toString(), IMMessage_Extension::briefMessageid(*first).value_or(QString()));
  (void)nav->popViewControllerAnimated(false);
  ASSERT_TRUE(waitForRows([&] { return rowOf(second->messageId()) != nullptr; }, 10));
  EXPECT_EQ(rowOf(first->messageId()), nullptr);
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->message(first->messageId()), nullptr);

  // The date key with one pending: "不要那个了" withdraws it and the form stays closed.
  const auto before = nav->viewControllers().size();
  chat_->handleMoreDateKey();
  ASSERT_NE(shownAlert(), nullptr);
  EXPECT_EQ(shownAlert()->message(), QStringLiteral("您还有一个未处理的约会消息"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("不要那个了")));
  ASSERT_TRUE(runUntil([&] { return !datingCommands(*partner).empty(); }, 10));
  EXPECT_EQ(commandStatusOf(datingCommands(*partner).back()), QStringLiteral("5"));
  ASSERT_TRUE(waitForRows([&] { return statusOfRow(second->messageId()) == 5; }, 10));
  EXPECT_EQ(nav->viewControllers().size(), before);
}

// She changes his invitation two minutes after he sent it: in the open chat his card goes and the time row above it
// stays, as with any row taken away; opened again, the chat shows her card under its own time row only.
TEST_F(KRChatTwoPhoneTest, HerChangeOfHisInvitationLeavesNoOldTimeRowOnceTheChatOpensAgain) {
  const auto timeRowOf = [](qint64 ms) {
    return KRChatViewController::kTimePrefix +
           NSDate_Extension::formattedTime(NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(double(ms)));
  };
  const auto shownTimeRows = [&] {
    QStringList out;
    for (const auto& row : chat_->dataSource()) {
      const auto* s = std::get_if<QString>(&row);
      if (s && s->startsWith(KRChatViewController::kTimePrefix)) out << *s;
    }
    return out;
  };
  const qint64 now = static_cast<qint64>(fnd::Clock::now() * 1000);
  const qint64 earlier = now - 600'000;
  stored(QStringLiteral("早上好"), earlier);
  // His invitation, two minutes old.
  const auto his = stored(QString(), now - 120'000, true, invitationExt(24));
  ASSERT_NE(partnerPhone(), nullptr);
  ASSERT_NE(openChat(), nullptr);
  ASSERT_NE(rowOf(his->messageId()), nullptr);
  ASSERT_EQ(shownTimeRows(), (QStringList{timeRowOf(earlier), timeRowOf(his->timestamp())}));

  auto change = invitationExt(26);
  change.insert("replacedId", IMMessage_Extension::briefMessageid(*his).value_or(QString()));
  const auto hers = partnerSendsText(QString(), change);
  ASSERT_TRUE(waitForRows([&] { return !rowOf(his->messageId()); }, 10));
  advance(0.5);  // the old row fades out first
  ASSERT_TRUE(waitForRows([&] { return rowOf(hers->messageId()) != nullptr; }, 10));
  waitForRows([] { return false; }, 1);
  const QStringList expected{timeRowOf(earlier), timeRowOf(hers->timestamp())};
  ASSERT_NE(expected[1], timeRowOf(his->timestamp()));
  EXPECT_EQ(shownTimeRows(), (QStringList{timeRowOf(earlier), timeRowOf(his->timestamp()), expected[1]}));

  home_->dismissViewControllerAnimated(false);
  chat_.reset();
  advance(0.5);
  ASSERT_NE(openChat(), nullptr);
  ASSERT_NE(rowOf(hers->messageId()), nullptr);
  EXPECT_EQ(shownTimeRows(), expected);
}

// While he is away she invites, calls it off and invites anew. Signed in again, his chat tells her calling off
// between the two invitations, where it happened, not under the new one: whether the chat was closed when the
// server handed it over (the tip is stored for later) or open (the tip joins the list at once), and after the
// chat opens again.
TEST_F(KRChatTwoPhoneTest, AnAnswerKeptWhileThePhoneWasAwayStandsWhereItWasGiven) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "chat open" : "chat closed");
    partnerPhone();
    if (open) ASSERT_NE(openChat(), nullptr);
    bool off = false;
    IMClient::sharedClient()->logoff(false, [&](const auto&) { off = true; });
    ASSERT_TRUE(runUntil([&] { return off; }));
    const auto first = partnerSendsText(QString(), invitationExt(24));
    advance(5);
    partnerSends(std::make_shared<clients::IMCommandMessageBody>(IMMessage_Extension::kDatingCommand),
                 QJsonObject{{"messageid", IMMessage_Extension::briefMessageid(*first).value_or(QString())},
                             {"status", IMMessage_Extension::Withdrawn}});
    advance(5);
    const auto second = partnerSendsText(QString(), invitationExt(48));
    const QString tip = IMMessage_Extension::messageOfDatingStatusTips(IMMessage_Extension::Withdrawn);
    ASSERT_TRUE(login(IMClient::sharedClient(), me_, standin::CoupleService::chatLoginPassword(imPwd(couple_.maleId))));
    if (open) {
      ASSERT_TRUE(waitForRows([&] { return hasStringRow(tip) && rowOf(second->messageId()) != nullptr; }, 10));
    } else {
      ASSERT_TRUE(runUntil(
          [&] {
            const auto kept = IMClient::sharedClient()->messageStore()->message(first->messageId());
            return kept && IMMessage_Extension::datingStatus(*kept).value_or(0) == IMMessage_Extension::Withdrawn;
          },
          10));
      drainMainQueue();
      ASSERT_NE(openChat(), nullptr);
    }
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "as it came" : "opened again");
      // Where each shows, counted from the bottom: the list may hold earlier rounds above.
      const auto& rows = chat_->dataSource();
      int firstAt = -1, tipAt = -1, secondAt = -1;
      for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (const auto* m = std::get_if<std::shared_ptr<MessageModel>>(&rows[i])) {
          if ((*m)->messageId() == first->messageId()) firstAt = i;
          if ((*m)->messageId() == second->messageId()) secondAt = i;
        } else if (const auto* text = std::get_if<QString>(&rows[i]); text && *text == tip) {
          tipAt = i;
        }
      }
      ASSERT_GE(firstAt, 0);
      EXPECT_EQ(statusOfRow(first->messageId()), IMMessage_Extension::Withdrawn);
      EXPECT_LT(firstAt, tipAt);
      EXPECT_LT(tipAt, secondAt);
      home_->dismissViewControllerAnimated(false);
      chat_.reset();
      advance(0.5);
      ASSERT_NE(openChat(), nullptr);
    }
    home_->dismissViewControllerAnimated(false);
    chat_.reset();
    advance(0.5);
    bool partnerOff = false;
    partnerClient_->logoff(false, [&](const auto&) { partnerOff = true; });
    ASSERT_TRUE(runUntil([&] { return partnerOff; }));
  }
}

// Her invitation still pending when he invites anew: dropping it calls it off (5) on both phones, and her phone
// gets the answer it reads as "取消了约会邀请", not a refusal.
TEST_F(KRChatTwoPhoneTest, DroppingHerPendingInvitationCallsItOff) {
  const auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto nav = chat_->navigationController();
  const auto invitation = partnerSendsText(QString(), invitationExt(24));
  ASSERT_TRUE(waitForRows([&] { return rowOf(invitation->messageId()) != nullptr; }, 10));
  const auto before = nav->viewControllers().size();
  chat_->handleMoreDateKey();
  ASSERT_NE(shownAlert(), nullptr);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("不要那个了")));
  ASSERT_TRUE(runUntil([&] { return !datingCommands(*partner).empty(); }, 10));
  const auto command = datingCommands(*partner).back();
  EXPECT_EQ(commandStatusOf(command), QStringLiteral("5"));
  EXPECT_EQ(IMMessage_Extension::messageStatus(command->ext()->value(QStringLiteral("status")).toInt()),
            QStringLiteral("取消了约会邀请"));
  ASSERT_TRUE(waitForRows([&] { return statusOfRow(invitation->messageId()) == 5; }, 10));
  EXPECT_EQ(nav->viewControllers().size(), before);
  // Nothing pending any more: the date key opens the form.
  chat_->handleMoreDateKey();
  advance(1.0);
  EXPECT_NE(std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController()), nullptr);
}

}  // namespace
