// Counts from every source, the message fetches, birthday rows and the local reminders.

#include "DiscoverFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Clients/Feedback/FeedbackClient.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMMessage.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Views/Window.h"
#include "standin/feedback/FeedbackService.h"
#include "tests/standin/chat/ChatServer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// In Shanghai this is 06:13:20 on 15 November 2023, 22400 seconds into the day. The expiry times
// expected further down are worked out from that day's start, 1699977600.
constexpr qint64 kNow = 1700000000;

class KRMessageCenterTest : public DiscoverFixture {
 protected:
  // expires is an absolute second, not a duration; a reply or notice left at 0 still counts. The
  // ASSERT macro needs a void function, and a failure leaves this helper, not the test that called
  // it.
  void message(int type, qint64 id, int isRead, qint64 expires = 0) {
    auto row = std::make_shared<KRMessage>();
    row->setMessage_type(type);
    row->setMessage_id(id);
    row->setIs_read(isRead);
    row->setExpires(expires);
    row->setCreate_timestamp(kNow);
    ASSERT_TRUE(store()->insertModel(row));
  }

  // A message of the signed-in user on the stand-in, created at the given second.
  qint64 serviceMessage(const QJsonObject& body, qint64 created) {
    // The row belongs to the male user, who is the one signed in. The returned row id comes back
    // as message_id after a fetch, so a test can look the stored message up by it.
    return standin_->database().insert(
        "INSERT INTO records(kind, lovers_id, user_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('message', ?, ?, ?, ?, ?)",
        {couple_.loversId, couple_.maleId, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
         created, created});
  }

  // A failed select reads as an empty list, so the size checks of the callers fail on it.
  std::vector<std::shared_ptr<KRMessage>> all() { return store()->selectModel<KRMessage>().value_or(decltype(all()){}); }

  // This relies on the fetching flag being up when fetchKRMessages() returns; otherwise the wait
  // would end at once and the rows would be read too early.
  void fetchAndWait() {
    center_->fetchKRMessages();
    ASSERT_TRUE(runUntil([&] { return !center_->isFetchingKRMessages(); }));
  }

  // Lists the message requests since the last clearCalls(), in call order, each reduced to one
  // parameter, such as "count=10" or "timestamp=1600000001". If a request had both, timestamp
  // would win. Going through a variant gives text for a JSON number as well as for a string.
  QStringList messageQueries() {
    QStringList out;
    for (const auto& call : standin_->service().calls()) {
      if (call.path.endsWith(QLatin1String("/message/"))) {
        const QString key = call.query.contains("timestamp") ? QStringLiteral("timestamp") : QStringLiteral("count");
        out << key + QLatin1Char('=') + call.query.value(key).toVariant().toString();
      }
    }
    return out;
  }
};

}  // namespace

TEST_F(KRMessageCenterTest, BadgesCountEverySource) {
  message(2, 1, 0);                // a reply
  message(0, 2, 0);                // a notice
  message(0, 3, 1);                // a notice already read
  message(3, 4, 0);                // an activation never counts
  message(4, 0, 0, kNow + 60);     // a birthday reminder still running
  // An expiry equal to now is already over: a reminder counts only while expires is greater than
  // now.
  message(4, 1, 0, kNow);          // one that ended this second
  message(5, 12, 0, kNow + 3600);  // an anniversary reminder
  message(5, 13, 1, kNow + 3600);  // one already read
  // Two unread rows and one read row, so the second menu entry should show 2.
  for (const auto& [type, read] : std::vector<std::pair<int, int>>{{1, 0}, {1000, 0}, {2, 1}}) {
    auto bird = std::make_shared<OMBird>();
    bird->setType(type);
    bird->setIs_read(read);
    bird->setCreate_timestamp(kNow);
    ASSERT_TRUE(store()->insertModel(bird));
  }
  // A comment push for the note on screen counts without fetching.
  showPage(KRNoteDetailViewController::initWithNoteId(QJsonValue(3)));
  fnd::Application::sharedApplication()->enterBackground();
  center_->handleRemoteNotification({{"t", 2}, {"id", 7}, {"nid", 3}});

  // Four rows count: the reply, the unread notice, the running birthday and the unread
  // anniversary. The first menu entry adds the pushed comment, 4 + 1 = 5, and the icon adds the
  // two unread birds, 5 + 2 = 7.
  EXPECT_EQ(center_->getKRMessageCount(), 4);
  EXPECT_EQ(center_->menuMessageCount(0), 5);
  EXPECT_EQ(center_->menuMessageCount(1), 2);
  EXPECT_EQ(center_->menuMessageCount(2), 0);
  EXPECT_EQ(center_->menuMessageCount(3), 0);
  EXPECT_EQ(center_->menuMessageCount(4), 0);
  EXPECT_EQ(center_->messageCount(), 7);

  // Three new plugins must show as a single dot, which the menu reports as -1, and not as the
  // number 3.
  for (int i = 0; i < 3; ++i) {
    auto plugin = std::make_shared<KRPlugin>();
    plugin->setIs_new(1);
    ASSERT_TRUE(store()->insertModel(plugin));
  }
  int settingsRefreshes = 0;
  fnd::NotificationCenter::defaultCenter().addObserver(kKRRefreshSettingsNotification,
                                                        [&](const fnd::Notification&) { ++settingsRefreshes; });
  auto& notifications = fnd::NotificationCenter::defaultCenter();
  // An empty reply list must leave the dot off. The refresh counter is read after both posts, so
  // its 1 leaves room for one refresh, not one for each post.
  notifications.post(fnd::Notification(clients::FeedbackClient::kCheckFinishedNotification, nullptr,
                                       {{"newReplies", QVariantList{}}}));
  EXPECT_EQ(center_->menuMessageCount(3), 0);
  notifications.post(fnd::Notification(clients::FeedbackClient::kCheckFinishedNotification, nullptr,
                                       {{"newReplies", QVariantList{QVariantMap{{"content", "已修复"}}}}}));
  EXPECT_EQ(settingsRefreshes, 1);
  EXPECT_EQ(center_->menuMessageCount(2), -1);
  EXPECT_EQ(center_->menuMessageCount(3), -1);
  // Dots add nothing to the icon.
  EXPECT_EQ(center_->messageCount(), 7);

  // The running birthday ends: it stops counting.
  advance(61);
  // The clock is at kNow + 61, past the birthday's kNow + 60, while the anniversary runs to kNow +
  // 3600. Three rows and the comment make 4, and clearing the comment leaves 3.
  EXPECT_EQ(center_->menuMessageCount(0), 4);
  center_->clearNewComment();
  EXPECT_EQ(center_->menuMessageCount(0), 3);
}

// The couple's chat accounts on a real chat server, so the partner's messages are unread on this phone.
class KRMessageCenterChatTest : public KRMessageCenterTest {
 protected:
  // The server starts once for the whole suite and needs the couple's accounts before a test can
  // log in. It sits in a static member because the suite hooks run without a test object.
  static void SetUpTestSuite() {
    chat_.start();
    chat_.takeAccountsOf(standin_test::coupleStandin());
  }
  static void TearDownTestSuite() { chat_.stop(); }

  void TearDown() override {
    // partner_ is still null if a test stopped before creating it. The shared client outlives the
    // test, so it is logged off too, or its session could carry over into the next one.
    for (const auto& client : {partner_, clients::IMClient::sharedClient()}) {
      if (client) client->logoff(false, [](const auto&) {});
    }
    // The condition can't come true, so this just turns the event loop until the limit runs out,
    // giving both logoffs time to finish before partner_ is released.
    runUntil([] { return false; }, 0.3);
    partner_.reset();
    KRMessageCenterTest::TearDown();
  }

  [[nodiscard]] QString chatPassword(qint64 user) {
    return standin::CoupleService::chatLoginPassword(
        standin_->userRow(user)->value(QStringLiteral("im_pwd")).toString());
  }
  // The callback only marks that an answer came, good or bad; isLoggedIn() then tells whether the
  // login worked. If no answer comes in time, the result is false.
  static bool login(const std::shared_ptr<clients::IMClient>& client, const QString& user, const QString& password) {
    bool done = false;
    client->login(user, password, [&](const auto&) { done = true; });
    return runUntil([&] { return done; }) && client->isLoggedIn();
  }

  static inline standin_test::ChatServer chat_;
  std::shared_ptr<clients::IMClient> partner_;
};

TEST_F(KRMessageCenterChatTest, UnreadChatAddsOneToTheIconHoweverMuchIsUnread) {
  const auto server = chat_.address(standin_test::ChatServer::Files::None);
  const auto mine = clients::IMClient::sharedClient();
  mine->setServer(server);
  mine->setIsAutoLoginEnabled(false);
  const QString me = QString::number(couple_.maleId);
  const QString her = QString::number(couple_.femaleId);
  ASSERT_TRUE(login(mine, me, chatPassword(couple_.maleId)));
  partner_ = clients::IMClient::create(server);
  ASSERT_TRUE(login(partner_, her, chatPassword(couple_.femaleId)));
  // Read after both logins and before the first message, so any difference afterwards comes from
  // the chat.
  const int before = center_->messageCount();

  for (const char* text : {"在吗", "晚安"}) {
    bool sent = false;
    partner_->asyncSendMessage(
        std::make_shared<clients::IMMessage>(
            me, clients::IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(QString::fromUtf8(text))}),
        [&sent](const auto&, const auto&) { sent = true; });
    ASSERT_TRUE(runUntil([&] { return sent; }));
  }
  // The send callbacks report on the partner's side, and arrival on this phone is a separate step.
  // The icon is read only once both messages are unread here; they must add 1, not 2.
  ASSERT_TRUE(runUntil([] { return KRChatManager::shareInstance()->unreadMessageCount() == 2; }));
  EXPECT_EQ(center_->messageCount(), before + 1);
}

TEST_F(KRMessageCenterTest, TheCouplesFetchStoresEachMessageOnceAndMissesNone) {
  const qint64 t = 1600000000;
  const qint64 reply = serviceMessage({{"type", 2}, {"note_id", 31}, {"content", "我也是"}}, t);
  serviceMessage({{"type", 0}, {"content", "系统通知"}}, t + 1);
  serviceMessage({{"type", 3}, {"content", "http://x.korrin.test/activate"}}, t + 2);
  // Type 4 is the kind checkBirthday() writes locally, so one that comes from the service must be
  // dropped. That is why four service messages give three rows.
  serviceMessage({{"type", 4}, {"content", "不是服务的种类"}}, t + 2);
  int feedReloads = 0;
  fnd::NotificationCenter::defaultCenter().addObserver(kKRRefreshFeedNotification, [&](const fnd::Notification& n) {
    // Other kinds of feed refresh may be posted along the way, so only type 7 goes into the
    // expected single reload.
    feedReloads += NSNotification_KRNotification::type(n) == 7 ? 1 : 0;
  });
  center_->handleRemoteNotification({{"t", 5}, {"id", 40}, {"c", "x"}});  // not stored: counts nothing
  showPage(KRNoteDetailViewController::initWithNoteId(QJsonValue(31)));
  fnd::Application::sharedApplication()->enterBackground();
  center_->handleRemoteNotification({{"t", 2}, {"id", 70}, {"nid", 31}});
  fnd::Application::sharedApplication()->becomeActive();
  // One comment is pending from the push. The fetch must reset it when it stores the real
  // messages, or the feed would show 3 instead of 2.
  ASSERT_EQ(center_->newCommentCount(), 1);
  standin_->service().clearCalls();
  // A marker makes the later write visible: if the fetch left the badge alone, it would still read
  // "-".
  markTabBadge(0, QStringLiteral("-"));

  center_->fetchKRMessages();
  center_->fetchKRMessages();  // dropped while the first runs
  ASSERT_TRUE(runUntil([&] { return !center_->isFetchingKRMessages(); }));
  auto rows = all();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(center_->newCommentCount(), 0);
  EXPECT_EQ(feedReloads, 1);
  // The reply and the notice count; the activation is stored but adds nothing.
  EXPECT_EQ(center_->menuMessageCount(0), 2);
  // The feed's tab shows the new count.
  EXPECT_EQ(tabBadge(0), QStringLiteral("2"));
  const auto stored = store()->selectOneModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(2, reply));
  ASSERT_TRUE(stored);
  EXPECT_EQ(fnd::integerValueOf(stored->msg_to_content_id()), 31);
  EXPECT_EQ(fnd::integerValueOf(stored->is_read()), 0);
  const auto activation = store()->selectOneModel<KRMessage>(KRStoreCatalogue::newestMessageOfType(3));
  ASSERT_TRUE(activation);
  // An activation's content from the service is its link. Storing moves the link to url and puts a
  // fixed text in its place.
  EXPECT_EQ(activation->content().toString(), QStringLiteral("激活账号"));
  EXPECT_EQ(activation->url().toString(), QStringLiteral("http://x.korrin.test/activate"));

  // Again, with one more reply in the same second as the newest: only that one is added.
  serviceMessage({{"type", 2}, {"note_id", 31}, {"content", "同一秒"}}, t + 2);
  fetchAndWait();
  EXPECT_EQ(all().size(), 4u);
  fetchAndWait();
  EXPECT_EQ(all().size(), 4u);
  // Four fetches were asked for but three requests went out, since the overlapping one was
  // dropped. The first found no stored messages and so asked by count, not by time.
  EXPECT_EQ(messageQueries().size(), 3);
  EXPECT_EQ(messageQueries().first(), QStringLiteral("count=10"));
  // The newest stored message is from t + 2, yet the request asks from t + 1. Stepping back one
  // second lets in a reply that shares the newest second; rows that come back again must be
  // recognised as already stored, so the total stays at 4.
  EXPECT_EQ(messageQueries().last(), QStringLiteral("timestamp=%1").arg(t + 1));
}

TEST_F(KRMessageCenterTest, TheCommunitysNotificationsAreStoredOnceAndOnlyOfTheirKinds) {
  // Six entries spread over three lists, among them an unlisted kind, a timestamp that is text and
  // a bare number in place of an object. Three of the six end up counted.
  const QJsonObject reply{
      {"messages", QJsonArray{QJsonObject{{"msg_to_type", 1}, {"create_timestamp", 5}, {"msg_to_content", QJsonObject{{"id", 9}}}},
                              QJsonObject{{"msg_to_type", 7}, {"create_timestamp", 5}},
                              QJsonObject{{"msg_to_type", 2}, {"create_timestamp", "soon"}}, 3}},
      {"broadcast", QJsonArray{QJsonObject{{"msg_to_type", 1000}, {"create_timestamp", 6}}}},
      {"notices", QJsonArray{QJsonObject{{"msg_to_type", 3}, {"create_timestamp", 4}, {"msg_content_detail", QJsonObject{{"id", "x"}}}}}}};
  KRMessageCenter::storeOMMessages(reply);
  EXPECT_EQ(center_->menuMessageCount(1), 3);
  const auto first = store()->selectOneModel<OMBird>(KRStoreCatalogue::newestBirdOfType(1));
  ASSERT_TRUE(first);
  // The id is nested in the reply, under msg_to_content, and is stored flat as msg_to_id.
  EXPECT_EQ(fnd::integerValueOf(first->msg_to_id()), 9);
  KRMessageCenter::storeOMMessages(reply);
  EXPECT_EQ(center_->menuMessageCount(1), 3);
  // Without a community user nothing is asked.
  center_->fetchOMMessages();
  EXPECT_FALSE(center_->isFetchingOMMessages());
}

TEST_F(KRMessageCenterTest, BirthdayRowsAreWrittenOncePerBirthday) {
  auto info = KRUserInfo::shareInfo();
  // Fixed now is 15 November in Shanghai: my birthday three days on, hers today, and her name unset.
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"gender", 1}, {"birthday", "1990-11-18"}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"gender", 2}, {"birthday", "1992-11-15"}}));
  center_->checkBirthday();
  center_->checkBirthday();
  auto rows = store()->selectModel<KRMessage>(KRStoreCatalogue::messagesOfType(4)).value_or(decltype(all()){});
  // Checked on the list before the map is filled, because the map keeps one row per message_id and
  // would hide a duplicate from the second check.
  ASSERT_EQ(rows.size(), 2u);
  QMap<qint64, std::shared_ptr<KRMessage>> byId;
  for (const auto& r : rows) {
    byId.insert(fnd::integerValueOf(r->message_id()), r);
  }
  // For birthday rows message_id holds the days left: 18 - 15 = 3 for mine and 0 for hers.
  ASSERT_TRUE(byId.contains(3) && byId.contains(0));
  EXPECT_EQ(byId[3]->content().toString(), QStringLiteral("距离你的生日不到3天了哦！"));
  // The advance notice ends one second before the birthday starts: 1699977600 + 3 * 86400 =
  // 1700236800, less 1.
  EXPECT_EQ(fnd::integerValueOf(byId[3]->expires()), 1700236800 - 1);  // 18 November begins
  EXPECT_EQ(byId[0]->content().toString(), QStringLiteral("今天是Ta的生日，赶快庆祝一下吧！"));
  // The notice for the day itself lasts to that day's final second: 1699977600 + 86400 - 1.
  EXPECT_EQ(fnd::integerValueOf(byId[0]->expires()), 1700063999);  // 15 November ends
  EXPECT_EQ(center_->menuMessageCount(0), 2);

  // A birthday on 1 January, announced on 29 December, counts to the next year's.
  fnd::Clock::setVirtualNow(1703815200);
  // The clock now reads 10:00 on 29 December 2023 in Shanghai. This year's 1 January is long past,
  // so the next one, three days ahead, must be used.
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"birthday", "1990-01-01"}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}}));
  center_->checkBirthday();
  const auto forward = store()->selectOneModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(4, 3));
  ASSERT_TRUE(forward);
  // November's row had the same type and id, so the expiry tells them apart: the old one ended at
  // 1700236799, this one with the last second of 31 December.
  EXPECT_EQ(fnd::integerValueOf(forward->expires()), 1704038399);
  EXPECT_EQ(fnd::integerValueOf(forward->is_read()), 0);
}

TEST_F(KRMessageCenterTest, TheFiveDayReminderIsReplacedAndNamesThePartner) {
  auto app = fnd::Application::sharedApplication();
  clients::IMMessage chat(QString::number(couple_.femaleId), {std::make_shared<clients::IMTextMessageBody>("在吗")});
  center_->addLocalNotificationFromMessage(chat);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString named;
  };
  // The cases run in order on the same shared user info, so each builds on the one before. An
  // empty nickname is used as it is, while a missing one gives way to a pronoun. Signing out comes
  // last, as it would also affect the cases after it.
  const Case cases[] = {
      {"nickname", [&] { KRUserInfo::shareInfo()->other()->setNickname(QStringLiteral("小美")); }, "小美"},
      {"empty nickname", [&] { KRUserInfo::shareInfo()->other()->setNickname(QString()); }, ""},
      {"no nickname, he writes", [&] { KRUserInfo::shareInfo()->other()->setNickname(QJsonValue::Undefined); }, "她"},
      {"signed out", [&] { KRUserInfo::shareInfo()->setAccess_token(QString()); }, "Ta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    center_->registerLocalNotification();
    // The second call must replace the first reminder, so exactly one with this key may remain.
    center_->registerLocalNotification();
    QList<fnd::LocalNotification> reminders;
    for (const auto& n : app->scheduledLocalNotifications()) {
      if (n.userInfo.value("LocalKey") == QStringLiteral("LocalNoticeName")) {
        reminders << n;
      }
    }
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(reminders[0].alertBody, QStringLiteral("你已经有5天没有和%1联系了哦，赶快来给感情加加温吧！").arg(c.named));
    // 432000 seconds are five days of 86400.
    EXPECT_EQ(reminders[0].fireDate.timeIntervalSince1970(), fnd::Clock::now() + 432000);
    EXPECT_EQ(reminders[0].applicationIconBadgeNumber, center_->messageCount() + 1);
    EXPECT_EQ(reminders[0].soundName, QStringLiteral("sound.caf"));
  }
  // The chat notification stays, and opens the chat.
  const auto scheduled = app->scheduledLocalNotifications();
  // Eight registrations leave one reminder, next to the chat notification. That one was scheduled
  // first, so it stands at index 0.
  ASSERT_EQ(scheduled.size(), 2);
  EXPECT_EQ(scheduled[0].userInfo, QVariantMap({{"t", 9}}));
  EXPECT_EQ(scheduled[0].fireDate.timeIntervalSince1970(), kNow + 2);
}

TEST_F(KRMessageCenterTest, TheUpdateCheckKeepsItsAnswerAndOffersTheUpdateOnlyWithTips) {
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  int settingsPosts = 0;
  fnd::NotificationCenter::defaultCenter().addObserver(kKRRefreshSettingsNotification,
                                                       [&](const fnd::Notification&) { ++settingsPosts; });
  auto& analytics = clients::AnalyticsClient::shared();
  clients::AnalyticsSettings settings;
  settings.appKey = QStringLiteral("k");
  settings.updateInfo = QJsonObject{
      {"update", true}, {"version", "2.0"}, {"update_log", "修复了闪退"}, {"path", "https://korrin.test/app"}};
  ASSERT_TRUE(analytics.start(settings));
  EXPECT_FALSE(center_->canUpdate());

  center_->checkUpdateWithTips(false);
  ASSERT_TRUE(runUntil([&] { return settingsPosts == 1; }));
  EXPECT_TRUE(center_->canUpdate());
  EXPECT_EQ(center_->updateAppInfo(), settings.updateInfo);
  // An alert could still appear after the settings refresh, so the clock moves on before its
  // absence is checked.
  advance(1);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

  const auto app = fnd::Application::sharedApplication();
  struct Case {
    const char* name;
    bool choose;
    QList<QUrl> opened;
  };
  // Cancelling must open nothing; the other button must open the path from the update answer.
  const Case cases[] = {{"skipped", false, {}}, {"to the store", true, {QUrl("https://korrin.test/app")}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // openedURLs() is compared as a whole list, so what an earlier case opened must not linger.
    app->resetForTests();
    center_->checkUpdateWithTips(true);
    ASSERT_TRUE(runUntil([&] { return ui::AlertView::visibleAlerts().size() == 1; }));
    const auto alert = ui::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->title(), QStringLiteral("新版本2.0"));
    EXPECT_EQ(alert->message(), QStringLiteral("修复了闪退"));
    alert->dismissWithClickedButtonIndex(c.choose ? alert->firstOtherButtonIndex() : alert->cancelButtonIndex());
    EXPECT_EQ(app->openedURLs(), c.opened);
  }
  // One refresh from the silent check and one from each of the two cases: 1 + 2 = 3.
  EXPECT_EQ(settingsPosts, 3);

  // Nothing newer: the answer is kept, no alert.
  settings.updateInfo = {};
  ASSERT_TRUE(analytics.start(settings));
  center_->checkUpdateWithTips(true);
  ASSERT_TRUE(runUntil([&] { return settingsPosts == 4; }));
  advance(1);
  EXPECT_FALSE(center_->canUpdate());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  // The client is shared by the whole process, so its settings would otherwise reach later tests.
  analytics.resetForTests();
}

TEST_F(KRMessageCenterTest, TheFeedbackCheckRaisesTheSettingsDotForNewSupportReplies) {
  const QString key = KRAppConfiguration::string(QStringLiteral("analytics"), QStringLiteral("app_key"));
  standin::FeedbackService service(key);
  ASSERT_TRUE(service.start());
  clients::FeedbackClient::shared().resetForTests();
  // Without a configured service nothing is asked.
  KRAppConfiguration::overrideSection(QStringLiteral("feedback"), QJsonObject{{"url", ""}});
  center_->checkFeedBack();
  advance(1);
  EXPECT_TRUE(service.service().calls().empty());

  KRAppConfiguration::overrideSection(QStringLiteral("feedback"),
                                      QJsonObject{{"url", QStringLiteral("http://%1/").arg(service.hostAndPort())}});
  center_->checkFeedBack();
  ASSERT_TRUE(runUntil([&] { return !service.service().calls().empty(); }));
  // A request seen by the service isn't yet an answer handled by the client, so the loop runs on
  // before the missing dot is checked.
  standin_test::spin(50);
  EXPECT_FALSE(center_->hasNewFeedBack());
  // With a leading slash, section 0 is the empty piece before it, so section 4 is the fourth path
  // segment. It carries the user id under which the client asked, and the developer reply has to
  // go to that same id.
  const QString uid = service.service().calls().back().path.section(u'/', 4, 4);
  ASSERT_FALSE(uid.isEmpty());
  // The settings tab's item shows the dot as soon as the check reports the reply, and loses it with the flag.
  markTabBadge(3, QStringLiteral("-"));
  service.addDeveloperReply(uid, QStringLiteral("已经修好了"));
  center_->checkFeedBack();
  ASSERT_TRUE(runUntil([&] { return center_->hasNewFeedBack(); }));
  EXPECT_EQ(center_->menuMessageCount(3), -1);
  EXPECT_EQ(tabBadge(3), QStringLiteral("-1"));
  // Clearing the flag must update the badge at once, with no wait in between.
  center_->setHasNewFeedBack(false);
  EXPECT_EQ(tabBadge(3), QStringLiteral("0"));

  // The address is taken back and the shared client reset before the service stops, so later
  // checks don't call a server that is gone.
  KRAppConfiguration::overrideSection(QStringLiteral("feedback"), QJsonObject{{"url", ""}});
  clients::FeedbackClient::shared().resetForTests();
  service.stop();
}
