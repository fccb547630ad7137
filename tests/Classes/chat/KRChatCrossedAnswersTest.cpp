// Two phones whose answers to one invitation crossed: the inviter's 取消 and the partner's acceptance, refusal or
// change, each sent before its phone heard the other (the chat server stalled, or one answer already settled). The
// man's phone runs the program; the woman's bare client sends what her chat screen sends. Whatever the order, the
// invitation ends called off on his phone, with no date plan left on the couple service, and a replay changes
// nothing; the same holds once the chat opens again. His acceptance or refusal crossed with her change (修改) gives
// way to her change, again with no plan left.

#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/dates/KRChatDatingViewController.h"
#include "Classes/chat/rows/KRChatDatingBubbleView.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/SqliteDatabase.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

using namespace chat_screen_test;

const QString kCalledOff = QStringLiteral("Ta 已经取消了这个约会邀请");

// How an answer and the 取消 met on the man's phone.
enum class Order {
  Stalled,      // both sent while the chat server stood still, then both delivered
  AnswerFirst,  // his answer had settled (an acceptance's plan made) before her 取消 arrived
  DuringPlan,   // her 取消 arrived while the plan of his acceptance was being made
};

const char* nameOf(Order order) {
  switch (order) {
    case Order::Stalled:
      return "both held by the stalled server";
    case Order::AnswerFirst:
      return "his answer settled first";
    case Order::DuringPlan:
      return "her 取消 while his plan was made";
  }
  return "";
}

// Counts the commands his phone's chat client handed on (to the session, and to this).
struct Heard final : clients::IMClientDelegate {
  int commands = 0;
  void didReceiveCmdMessage(const Message&) override { ++commands; }
};

class KRChatCrossedAnswersTest : public ChatScreenFixture {
 protected:
  void SetUp() override {
    ChatScreenFixture::SetUp();
    fnd::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("everCreateChatDating"));
    IMClient::sharedClient()->addDelegate(heard_);
  }
  void TearDown() override {
    IMClient::sharedClient()->removeDelegate(heard_);
    ChatScreenFixture::TearDown();
  }

  // Her phone sends an answer once more; back when his phone has handled it.
  void partnerRepeats(const QJsonObject& ext) {
    const int before = heard_->commands;
    partnerSends(answerBody(), ext);
    EXPECT_TRUE(runUntil([&] { return heard_->commands > before; }, 10));
    settleList();
  }

  static QJsonObject invitationExt(const QString& place, const QString& replacedId = {}) {
    QJsonObject e{{"type", 2},
                  {"content", QJsonObject{{"theme", "2"},
                                          {"time", qint64(std::floor(fnd::Clock::now())) + 7200},
                                          {"place", place},
                                          {"content", "亲爱的，约吧!"},
                                          {"status", 1}}}};
    if (!replacedId.isEmpty()) e.insert("replacedId", replacedId);
    return e;
  }
  static QString briefOf(const MessagePtr& m) { return IMMessage_Extension::briefMessageid(*m).value_or(QString()); }

  // Her phone sends without waiting for the server (it may stand still); `done` tells when it took it.
  MessagePtr partnerSendsLater(const std::shared_ptr<clients::IMMessageBody>& body, const QJsonObject& ext,
                               std::shared_ptr<bool> done) {
    auto m = std::make_shared<IMMessage>(me_, IMMessage::Bodies{body});
    m->setExt(ext);
    partnerClient_->asyncSendMessage(m, [done](const auto&, const auto&) { *done = true; });
    return m;
  }
  static std::shared_ptr<clients::IMCommandMessageBody> answerBody() {
    return std::make_shared<clients::IMCommandMessageBody>(IMMessage_Extension::kDatingCommand);
  }
  static QJsonObject answerExt(const MessagePtr& invitation, int status) {
    return {{"messageid", briefOf(invitation)}, {"status", status}};
  }

  // The status her phone heard in his last answer; 0 before any.
  [[nodiscard]] int lastAnswerHeard() const {
    for (auto it = partner_->commands.rbegin(); it != partner_->commands.rend(); ++it) {
      if (IMMessage_Extension::commandAction(**it) == IMMessage_Extension::kDatingCommand) {
        return (*it)->ext()->value("status").toInt();
      }
    }
    return 0;
  }

  [[nodiscard]] MessagePtr storedMessage(const QString& messageId) const {
    return IMClient::sharedClient()->messageStore()->message(messageId);
  }
  [[nodiscard]] int tipRows(const QString& tip) const {
    int n = 0;
    for (const auto& row : chat_->dataSource()) {
      const auto* s = std::get_if<QString>(&row);
      n += s && *s == tip ? 1 : 0;
    }
    return n;
  }
  // Local tips saying this in his store, shown or not.
  [[nodiscard]] static int storedTips(const QString& text) {
    fnd::SqliteDatabase db(IMConversation_Extension::filePath());
    if (!db.open()) return -1;
    auto rows = db.executeQuery(QStringLiteral("SELECT ext FROM Message WHERE ext LIKE ?"), {u'%' + text + u'%'});
    int n = 0;
    while (rows && rows->next()) {
      const QJsonObject ext = QJsonDocument::fromJson(rows->stringValue(0).toUtf8()).object();
      n += ext.value("type").toInt() == 3 && ext.value("content").toString() == text;
    }
    return n;
  }
  [[nodiscard]] static int toastsSaying(const QString& text) {
    int n = 0;
    for (const auto& shown : KRToast::history()) n += shown.text == text ? 1 : 0;
    return n;
  }
  [[nodiscard]] std::size_t datingCommandsHeard() const {
    return static_cast<std::size_t>(std::count_if(
        partner_->commands.begin(), partner_->commands.end(),
        [](const auto& m) { return IMMessage_Extension::commandAction(*m) == IMMessage_Extension::kDatingCommand; }));
  }
  // Her invitation, shown on his phone.
  MessagePtr sheInvites(const QString& place) {
    const auto sent = partnerSendsText(QString(), invitationExt(place));
    EXPECT_TRUE(settleUntil([&] { return statusOfRow(sent->messageId()) == 1; }, 10));
    return sent;
  }
  // His invitation through the date key and the form; what her phone received.
  MessagePtr heInvites(const QString& place) {
    const auto heard = partner_->received.size();
    const auto form = openDatingForm();
    if (!form) return nullptr;
    finishForm(*form, place);
    EXPECT_TRUE(runUntil([&] { return partner_->received.size() > heard; }, 10));
    if (partner_->received.size() <= heard) return nullptr;
    const auto sent = partner_->received.back();
    EXPECT_TRUE(settleUntil([&] { return rowOf(sent->messageId()) != nullptr; }, 10));
    return sent;
  }
  // The form's 完成 with a date two hours on at this place.
  void finishForm(KRChatDatingViewController& form, const QString& place) {
    auto dating = std::make_shared<DatingModel>();
    const QJsonObject c = invitationExt(place).value("content").toObject();
    dating->setTheme(c.value("theme"));
    dating->setDating_time(c.value("time"));
    dating->setAddress(c.value("place"));
    dating->setRemark(c.value("content"));
    chat_->chatDatingViewController(form, dating);
    (void)chat_->navigationController()->popViewControllerAnimated(false);
  }
  // The chat closed and opened again: what the store holds, drawn anew.
  void reopenChat() {
    home_->dismissViewControllerAnimated(false);
    chat_.reset();
    advance(0.5);
    ASSERT_NE(openChat(), nullptr);
  }

  std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
};

// She invites; he taps 接受 as she taps 取消. His phone ends with her invitation called off, says so, and leaves
// no date plan on the service, in each order the two can meet; her 取消 once more changes nothing.
TEST_F(KRChatCrossedAnswersTest, HisAcceptanceCrossedWithHerCancelIsCalledOffWithItsPlan) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const int plans = livePlans();
  const QString herTip = IMMessage_Extension::messageOfDatingStatusTips(IMMessage_Extension::Withdrawn);
  std::vector<MessagePtr> invitations;
  for (const Order order : {Order::Stalled, Order::AnswerFirst, Order::DuringPlan}) {
    SCOPED_TRACE(nameOf(order));
    KRToast::clearHistory();
    const auto invitation = sheInvites(QStringLiteral("湖边"));
    ASSERT_NE(invitation, nullptr);
    invitations.push_back(invitation);
    const QString id = invitation->messageId();
    const int tips = tipRows(herTip);
    const auto heard = datingCommandsHeard();
    auto sent = std::make_shared<bool>(false);
    switch (order) {
      case Order::Stalled:
        pauseChatServer();
        tapCard(id, QStringLiteral("接受"));
        advance(0.2);
        partnerSendsLater(answerBody(), answerExt(invitation, 5), sent);
        advance(0.2);
        resumeChatServer();
        break;
      case Order::AnswerFirst:
        tapCard(id, QStringLiteral("接受"));
        ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == 2 && livePlans() == plans + 1; }, 10));
        partnerSendsLater(answerBody(), answerExt(invitation, 5), sent);
        break;
      case Order::DuringPlan:
        standin_->service().injectFault(standin::Fault::delay(QStringLiteral("/api/v2/user/%1/dating/").arg(me_), 1.5));
        tapCard(id, QStringLiteral("接受"));
        ASSERT_TRUE(runUntil([&] { return datingCommandsHeard() > heard; }, 10));
        partnerSendsLater(answerBody(), answerExt(invitation, 5), sent);
        ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == 5; }, 10));
        break;
    }
    ASSERT_TRUE(runUntil([&] { return *sent && datingCommandsHeard() > heard; }, 10));
    ASSERT_TRUE(settleUntil([&] { return toastsSaying(kCalledOff) > 0 && livePlans() == plans; }, 10));
    EXPECT_EQ(storedStatus(id), 5);
    EXPECT_EQ(statusOfRow(id), 5);
    EXPECT_EQ(cardText(id), QStringLiteral("该约会邀请已经失效"));
    EXPECT_EQ(tipRows(herTip), tips + 1);
    EXPECT_EQ(toastsSaying(kCalledOff), 1);
    // Her phone heard his acceptance: what it does with it is the inviter's side below.
    EXPECT_EQ(lastAnswerHeard(), 2);

    // Her 取消 once more: nothing moves.
    KRToast::clearHistory();
    partnerRepeats(answerExt(invitation, 5));
    EXPECT_EQ(storedStatus(id), 5);
    EXPECT_EQ(tipRows(herTip), tips + 1);
    EXPECT_EQ(toastsSaying(kCalledOff), 0);
  }
  EXPECT_EQ(livePlans(), plans);

  reopenChat();
  for (const auto& invitation : invitations) {
    EXPECT_EQ(statusOfRow(invitation->messageId()), 5);
    EXPECT_EQ(cardText(invitation->messageId()), QStringLiteral("该约会邀请已经失效"));
  }
  EXPECT_EQ(livePlans(), plans);
}

// He taps 拒绝 as she taps 取消: called off on his phone as well, and he is told.
TEST_F(KRChatCrossedAnswersTest, HisRefusalCrossedWithHerCancelIsCalledOff) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const int plans = livePlans();
  for (const Order order : {Order::Stalled, Order::AnswerFirst}) {
    SCOPED_TRACE(nameOf(order));
    KRToast::clearHistory();
    const auto invitation = sheInvites(QStringLiteral("电影院"));
    ASSERT_NE(invitation, nullptr);
    const QString id = invitation->messageId();
    const auto heard = datingCommandsHeard();
    auto sent = std::make_shared<bool>(false);
    if (order == Order::Stalled) {
      pauseChatServer();
      tapCard(id, QStringLiteral("拒绝"));
      advance(0.2);
      partnerSendsLater(answerBody(), answerExt(invitation, 5), sent);
      advance(0.2);
      resumeChatServer();
    } else {
      tapCard(id, QStringLiteral("拒绝"));
      ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == 3; }, 10));
      partnerSendsLater(answerBody(), answerExt(invitation, 5), sent);
    }
    ASSERT_TRUE(runUntil([&] { return *sent && datingCommandsHeard() > heard; }, 10));
    ASSERT_TRUE(settleUntil([&] { return toastsSaying(kCalledOff) > 0; }, 10));
    EXPECT_EQ(storedStatus(id), 5);
    EXPECT_EQ(cardText(id), QStringLiteral("该约会邀请已经失效"));
  }
  EXPECT_EQ(livePlans(), plans);
}

// He invites and taps 取消 as she taps 接受 or 拒绝: his invitation stays called off, and its card says his 取消
// holds and her answer did not count; her answer once more changes nothing, and the chat opened again says the same.
TEST_F(KRChatCrossedAnswersTest, HerAnswerCrossedWithHisCancelLeavesItCalledOffSayingSo) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const int plans = livePlans();
  struct Case {
    int answer;
    Order order;
    const char* text;
  };
  const Case cases[] = {
      {2, Order::Stalled, "你已取消，Ta 的接受未生效"},
      {2, Order::AnswerFirst, "你已取消，Ta 的接受未生效"},
      {3, Order::Stalled, "你已取消，Ta 的拒绝未生效"},
      {3, Order::AnswerFirst, "你已取消，Ta 的拒绝未生效"},
  };
  std::vector<std::pair<QString, QString>> shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer) + " " + nameOf(c.order));
    const auto invitation = heInvites(QStringLiteral("公园"));
    ASSERT_NE(invitation, nullptr);
    const QString id = invitation->messageId();
    auto sent = std::make_shared<bool>(false);
    const auto heard = datingCommandsHeard();
    if (c.order == Order::Stalled) {
      pauseChatServer();
      tapCard(id, QStringLiteral("取消"));
      advance(0.2);
      partnerSendsLater(answerBody(), answerExt(invitation, c.answer), sent);
      advance(0.2);
      resumeChatServer();
    } else {
      // His 取消 settled before her answer came.
      tapCard(id, QStringLiteral("取消"));
      ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == 5; }, 10));
      partnerSendsLater(answerBody(), answerExt(invitation, c.answer), sent);
    }
    ASSERT_TRUE(runUntil([&] { return *sent && datingCommandsHeard() > heard; }, 10));
    const QString text = QString::fromUtf8(c.text);
    ASSERT_TRUE(settleUntil([&] { return cardText(id) == text; }, 10)) << cardText(id).toStdString();
    EXPECT_EQ(storedStatus(id), 5);
    EXPECT_EQ(lastAnswerHeard(), 5);
    shown.emplace_back(id, text);

    // Her answer once more: the card and the rows stay as they are.
    const auto rows = chat_->dataSource().size();
    partnerRepeats(answerExt(invitation, c.answer));
    EXPECT_EQ(cardText(id), text);
    EXPECT_EQ(chat_->dataSource().size(), rows);
  }
  // His phone, the inviter's, never makes a plan.
  EXPECT_EQ(livePlans(), plans);

  reopenChat();
  for (const auto& [id, text] : shown) {
    EXPECT_EQ(statusOfRow(id), 5);
    EXPECT_EQ(cardText(id), text);
  }
}

// She invites; he changes it (修改) as she taps 取消: his change is called off on his phone and he is told. A
// 取消 that arrived while his form was open sends no change at all.
TEST_F(KRChatCrossedAnswersTest, HisChangeCrossedWithHerCancelIsCalledOff) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto nav = chat_->navigationController();
  for (const Order order : {Order::Stalled, Order::AnswerFirst}) {
    SCOPED_TRACE(nameOf(order));
    KRToast::clearHistory();
    const auto invitation = sheInvites(QStringLiteral("书店"));
    ASSERT_NE(invitation, nullptr);
    const auto received = partner_->received.size();
    tapCard(invitation->messageId(), QStringLiteral("修改"));
    advance(1.0);
    const auto form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
    ASSERT_NE(form, nullptr);
    auto sent = std::make_shared<bool>(false);
    if (order == Order::Stalled) {
      pauseChatServer();
      finishForm(*form, QStringLiteral("咖啡馆"));
      // The old card fades, then the change goes (and waits for the server).
      ASSERT_TRUE(settleUntil([&] { return storedMessage(invitation->messageId()) == nullptr; }));
      partnerSendsLater(answerBody(), answerExt(invitation, 5), sent);
      advance(0.2);
      resumeChatServer();
    } else {
      finishForm(*form, QStringLiteral("咖啡馆"));
      ASSERT_TRUE(settleUntil([&] { return partner_->received.size() > received; }));
      partnerSendsLater(answerBody(), answerExt(invitation, 5), sent);
    }
    ASSERT_TRUE(runUntil([&] { return *sent && partner_->received.size() > received; }, 10));
    const auto change = partner_->received.back();
    EXPECT_EQ(change->ext()->value("replacedId").toString(), briefOf(invitation));
    ASSERT_TRUE(settleUntil([&] { return statusOfRow(change->messageId()) == 5; }, 10));
    EXPECT_EQ(storedStatus(change->messageId()), 5);
    EXPECT_EQ(storedMessage(invitation->messageId()), nullptr);
    EXPECT_EQ(cardText(change->messageId()), QStringLiteral("该约会邀请已经失效"));
    EXPECT_EQ(toastsSaying(kCalledOff), 1);
  }

  // Her 取消 comes while his form is open: 完成 sends nothing and says why.
  KRToast::clearHistory();
  const auto invitation = sheInvites(QStringLiteral("书店"));
  ASSERT_NE(invitation, nullptr);
  tapCard(invitation->messageId(), QStringLiteral("修改"));
  advance(1.0);
  const auto form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
  ASSERT_NE(form, nullptr);
  partnerSends(answerBody(), answerExt(invitation, 5));
  ASSERT_TRUE(runUntil([&] { return storedStatus(invitation->messageId()) == 5; }, 10));
  const auto received = partner_->received.size();
  finishForm(*form, QStringLiteral("咖啡馆"));
  advance(2.0);
  EXPECT_EQ(partner_->received.size(), received);
  EXPECT_EQ(toastsSaying(kCalledOff), 1);
  settleList();
  EXPECT_EQ(statusOfRow(invitation->messageId()), 5);
}

// He invites and taps 取消 as she changes his invitation: her change arrives called off and says his 取消 holds.
TEST_F(KRChatCrossedAnswersTest, HerChangeCrossedWithHisCancelArrivesCalledOff) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  std::vector<QString> changes;
  for (const Order order : {Order::Stalled, Order::AnswerFirst}) {
    SCOPED_TRACE(nameOf(order));
    const auto invitation = heInvites(QStringLiteral("公园"));
    ASSERT_NE(invitation, nullptr);
    const QString id = invitation->messageId();
    auto sent = std::make_shared<bool>(false);
    const auto heard = datingCommandsHeard();
    MessagePtr change;
    if (order == Order::Stalled) {
      pauseChatServer();
      tapCard(id, QStringLiteral("取消"));
      advance(0.2);
      change = partnerSendsLater(std::make_shared<clients::IMTextMessageBody>(QString()),
                                 invitationExt(QStringLiteral("海边"), briefOf(invitation)), sent);
      advance(0.2);
      resumeChatServer();
    } else {
      tapCard(id, QStringLiteral("取消"));
      ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == 5; }, 10));
      change = partnerSendsLater(std::make_shared<clients::IMTextMessageBody>(QString()),
                                 invitationExt(QStringLiteral("海边"), briefOf(invitation)), sent);
    }
    ASSERT_TRUE(runUntil([&] { return *sent && datingCommandsHeard() > heard; }, 10));
    const QString text = QStringLiteral("你已取消，Ta 的修改未生效");
    ASSERT_TRUE(settleUntil([&] { return cardText(change->messageId()) == text; }, 10))
        << cardText(change->messageId()).toStdString();
    EXPECT_EQ(storedStatus(change->messageId()), 5);
    EXPECT_EQ(storedMessage(id), nullptr);
    EXPECT_EQ(rowOf(id), nullptr);
    changes.push_back(change->messageId());
  }
  // Nothing is left open: the date key opens the form at once.
  chat_->handleMoreDateKey();
  advance(1.0);
  EXPECT_EQ(shownAlert(), nullptr);
  (void)chat_->navigationController()->popViewControllerAnimated(false);

  reopenChat();
  for (const auto& id : changes) EXPECT_EQ(cardText(id), QStringLiteral("你已取消，Ta 的修改未生效"));
}

// She invites; he taps 接受 or 拒绝 as she changes her invitation (修改), in each order the two can meet on his phone,
// his chat open or closed: her change stands in place of the invitation he answered, the plan his acceptance made
// leaves the service (also one made only after her change came), and a tip tells him.
TEST_F(KRChatCrossedAnswersTest, HisAnswerCrossedWithHerChangeGivesWayToItAndLeavesNoPlan) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const int plans = livePlans();
  struct Case {
    int answer;
    Order order;
    bool chatOpen;
  };
  const Case cases[] = {
      {2, Order::Stalled, true},  {2, Order::AnswerFirst, true},  {2, Order::DuringPlan, true},
      {3, Order::Stalled, true},  {3, Order::AnswerFirst, true},  {2, Order::AnswerFirst, false},
      {3, Order::Stalled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer) + " " + nameOf(c.order) + (c.chatOpen ? "" : ", his chat closed"));
    const auto invitation = sheInvites(QStringLiteral("湖边"));
    ASSERT_NE(invitation, nullptr);
    const QString id = invitation->messageId();
    const QString button = c.answer == 2 ? QStringLiteral("接受") : QStringLiteral("拒绝");
    const QString tip = c.answer == 2 ? QStringLiteral("Ta 同时修改了这个约会邀请，你的接受没有生效")
                                      : QStringLiteral("Ta 同时修改了这个约会邀请，你的拒绝没有生效");
    const auto heard = datingCommandsHeard();
    const int tips = storedTips(tip);
    auto sent = std::make_shared<bool>(false);
    const auto close = [&] {
      if (c.chatOpen) return;
      home_->dismissViewControllerAnimated(false);
      chat_.reset();
      advance(0.5);
    };
    const auto herChange = [&] {
      return partnerSendsLater(std::make_shared<clients::IMTextMessageBody>(QString()),
                               invitationExt(QStringLiteral("她的书店"), briefOf(invitation)), sent);
    };
    MessagePtr change;
    switch (c.order) {
      case Order::Stalled:
        pauseChatServer();
        tapCard(id, button);
        advance(0.2);
        close();
        change = herChange();
        advance(0.2);
        resumeChatServer();
        break;
      case Order::AnswerFirst:
        tapCard(id, button);
        ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == c.answer && livePlans() == plans + (c.answer == 2); }, 10));
        close();
        change = herChange();
        break;
      case Order::DuringPlan:
        standin_->service().injectFault(standin::Fault::delay(QStringLiteral("/api/v2/user/%1/dating/").arg(me_), 1.5));
        tapCard(id, button);
        ASSERT_TRUE(runUntil([&] { return datingCommandsHeard() > heard; }, 10));
        change = herChange();
        // Her change came while the plan was on its way: the answer's toast goes once the plan is made (and
        // dropped again), or at once when the plan was not asked for yet. The clock stands still meanwhile, so
        // that the toast's own time-out cannot end it first.
        ASSERT_TRUE(runUntil([&] { return storedMessage(id) == nullptr && !KRToast::current(); }, 10));
        break;
    }
    ASSERT_TRUE(runUntil([&] { return *sent && datingCommandsHeard() > heard; }, 10));
    // Her phone heard his answer: what it does with it is her side (KRChatCrossedChangesTest).
    EXPECT_EQ(lastAnswerHeard(), c.answer);
    if (!chat_) {
      ASSERT_TRUE(runUntil([&] { return storedMessage(id) == nullptr && livePlans() == plans; }, 10));
      ASSERT_NE(openChat(), nullptr);
    }
    ASSERT_TRUE(settleUntil([&] { return rowOf(change->messageId()) != nullptr && livePlans() == plans; }, 10))
        << livePlans();
    // Nothing of his answer is owed any more, and the plan's removal reached the service.
    const auto settled = [&] {
      const auto stored = storedMessage(change->messageId());
      return stored && !stored->ext()->contains(IMMessage_Extension::kOwedAnswer) &&
             !stored->ext()->contains(IMMessage_Extension::kLeftPlan);
    };
    ASSERT_TRUE(settleUntil([&] { return hasStringRow(tip) && settled(); }, 10));
    EXPECT_EQ(storedTips(tip), tips + 1);
    EXPECT_EQ(storedMessage(id), nullptr);
    EXPECT_EQ(rowOf(id), nullptr);
    EXPECT_EQ(statusOfRow(change->messageId()), 1);
    const auto conversation = IMClient::sharedClient()->conversationForChatter(partnerId_);
    EXPECT_EQ(IMConversation_Extension::loadLastUnhandleDatingMessage(*conversation)->messageId(), change->messageId());
    EXPECT_EQ(storedMessage(change->messageId())->ext()->value(IMMessage_Extension::kCrossedAnswer).toString(),
              c.answer == 2 ? QStringLiteral("accept") : QStringLiteral("refuse"));
  }
  EXPECT_EQ(livePlans(), plans);
}

// She changes her invitation and he changes it too, hers made first, both while the chat server stands still: his
// form comes back with his words under a question with two answers. 再想想 keeps the form open and sends nothing;
// 仍然修改 sends his words as the change of hers.
TEST_F(KRChatCrossedAnswersTest, HisChangeThatDidNotStandIsSentAgainOnlyWhenHeSaysSo) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto nav = chat_->navigationController();
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "仍然修改" : "再想想");
    const auto invitation = sheInvites(QStringLiteral("书店"));
    ASSERT_NE(invitation, nullptr);
    tapCard(invitation->messageId(), QStringLiteral("修改"));
    advance(1.0);
    const auto form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
    ASSERT_NE(form, nullptr);
    pauseChatServer();
    auto sent = std::make_shared<bool>(false);
    const auto hers = partnerSendsLater(std::make_shared<clients::IMTextMessageBody>(QString()),
                                        invitationExt(QStringLiteral("她的书店"), briefOf(invitation)), sent);
    advance(0.1);
    const auto received = partner_->received.size();
    finishForm(*form, QStringLiteral("他的公园"));
    ASSERT_TRUE(settleUntil([&] { return storedMessage(invitation->messageId()) == nullptr; }));
    resumeChatServer();
    ASSERT_TRUE(runUntil([&] { return *sent && partner_->received.size() > received; }, 10));

    ASSERT_TRUE(settleUntil([&] {
      return shownAlert() && shownAlert()->title() == QStringLiteral("Ta 同时修改了这个约会邀请");
    }, 10));
    const auto asked = shownAlert();
    ASSERT_EQ(asked->numberOfButtons(), 2);
    EXPECT_EQ(asked->buttonTitleAtIndex(asked->cancelButtonIndex()), QStringLiteral("再想想"));
    EXPECT_EQ(asked->buttonTitleAtIndex(asked->firstOtherButtonIndex()), QStringLiteral("仍然修改"));
    EXPECT_TRUE(asked->message().contains(QStringLiteral("她的书店"))) << asked->message().toStdString();
    const auto back = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->timePlaceCell()->address(), QStringLiteral("他的公园"));
    ASSERT_TRUE(settleUntil([&] { return pendingRows().contains(hers->messageId()); }));

    const auto before = partner_->received.size();
    ASSERT_TRUE(driver().tapAlertButton(again ? QStringLiteral("仍然修改") : QStringLiteral("再想想")));
    if (!again) {
      advance(2.0);
      EXPECT_EQ(partner_->received.size(), before);
      EXPECT_EQ(nav->topViewController(), back);
      (void)nav->popViewControllerAnimated(false);
      EXPECT_TRUE(pendingRows().contains(hers->messageId()));
      continue;
    }
    ASSERT_TRUE(settleUntil([&] { return partner_->received.size() > before; }, 10));
    const auto mine = partner_->received.back();
    EXPECT_EQ(mine->ext()->value("replacedId").toString(), briefOf(hers));
    EXPECT_EQ(mine->ext()->value("content").toObject().value("place").toString(), QStringLiteral("他的公园"));
    ASSERT_TRUE(settleUntil([&] {
      return pendingRows().contains(mine->messageId()) && !pendingRows().contains(hers->messageId());
    }));
    EXPECT_NE(nav->topViewController(), back);
  }
}

}  // namespace

namespace {

// A called-off invitation still names the date plan its acceptance made: the chat deletes it when it opens. Once
// the service no longer has it (deleted now, or already gone: 404), the invitation forgets it, and the next
// opening asks nothing.
TEST_F(KRChatCrossedAnswersTest, APlanLeftByACalledOffAcceptanceIsDeletedOnceWhetherOrNotTheServiceStillHadIt) {
  const auto deletes = [this] {
    const auto calls = standin_->service().calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const auto& c) {
      return c.method == QStringLiteral("DELETE") && c.path.startsWith(QStringLiteral("/api/v2/dating/"));
    }));
  };
  for (const bool stillThere : {true, false}) {
    SCOPED_TRACE(stillThere ? "the plan still on the service" : "the plan already gone");
    const qint64 plan = standin_->database().insert(
        "INSERT INTO records(kind, lovers_id, user_id, body, create_timestamp, last_update_timestamp, deleted) "
        "VALUES('dating', ?, ?, '{}', 1, 1, ?)",
        {couple_.loversId, couple_.maleId, stillThere ? 0 : 1});
    QJsonObject ext = invitationExt(QStringLiteral("湖边"));
    QJsonObject content = ext.value("content").toObject();
    content.insert("status", 5);
    ext.insert("content", content);
    ext.insert(IMMessage_Extension::kDatingPlan, plan);
    const auto invitation = stored(QString(), qint64(fnd::Clock::now() * 1000), false, ext);
    standin_->service().clearCalls();

    ASSERT_NE(openChat(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !storedMessage(invitation->messageId())->ext()->contains(IMMessage_Extension::kDatingPlan); }, 10));
    EXPECT_EQ(deletes(), 1);
    EXPECT_EQ(livePlans(), 0);

    reopenChat();
    (void)waitUntil([] { return false; }, 1);
    EXPECT_EQ(deletes(), 1);
    home_->dismissViewControllerAnimated(false);
    chat_.reset();
    advance(0.5);
  }
}

}  // namespace
