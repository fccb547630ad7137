// Two phones and one open invitation: her change of his invitation takes its place on his phone too, and clearing
// his chat records keeps the invitation she may still answer, so the date key, her answer and the couple
// service all agree on one date.

#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/dates/KRChatDatingViewController.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/TextFit.h"

#include <cmath>

namespace {

using namespace chat_screen_test;

class KRChatDatesTwoPhoneTest : public ChatScreenFixture {
 protected:
  void SetUp() override {
    ChatScreenFixture::SetUp();
    fnd::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("everCreateChatDating"));
  }

  static QJsonObject content(const QString& place) {
    return {{"theme", "2"},
            {"time", qint64(std::floor(fnd::Clock::now())) + 7200},
            {"place", place},
            {"content", "亲爱的，约吧!"},
            {"status", 1}};
  }
  void press(const QString& messageId, const QString& action) {
    chat_->routerEventWithName(kRouterEventDatingBubbleTapEventName,
                               {{kRouterEventMessageKey, routerValueOfMessage(rowOf(messageId))},
                                {QStringLiteral("action"), action}});
  }
  std::vector<MessagePtr> datingCommands() const {
    std::vector<MessagePtr> out;
    for (const auto& m : partner_->commands) {
      if (IMMessage_Extension::commandAction(*m) == IMMessage_Extension::kDatingCommand) out.push_back(m);
    }
    return out;
  }
  int datePlans() const {
    const auto calls = standin_->service().calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const auto& c) {
      return c.method == QStringLiteral("POST") && c.path.endsWith(QStringLiteral("/dating/"));
    }));
  }
  // He invites through the date key and the form; what her phone received.
  MessagePtr heInvites(const QString& place) {
    const auto heard = partner_->received.size();
    const auto form = openDatingForm();
    if (!form) return nullptr;
    auto dating = std::make_shared<DatingModel>();
    const QJsonObject c = content(place);
    dating->setTheme(c.value("theme"));
    dating->setDating_time(c.value("time"));
    dating->setAddress(c.value("place"));
    dating->setRemark(c.value("content"));
    chat_->chatDatingViewController(*form, dating);
    (void)chat_->navigationController()->popViewControllerAnimated(false);
    EXPECT_TRUE(runUntil([&] { return partner_->received.size() > heard; }, 10));
    if (partner_->received.size() <= heard) return nullptr;
    const auto sent = partner_->received.back();
    EXPECT_TRUE(waitForRows([&] { return rowOf(sent->messageId()) != nullptr; }, 10));
    return sent;
  }
  // She answers one of his invitations as her chat screen does.
  void sheAnswers(const MessagePtr& invitation, int status) {
    partnerSends(std::make_shared<clients::IMCommandMessageBody>(IMMessage_Extension::kDatingCommand),
                 QJsonObject{{"messageid", IMMessage_Extension::briefMessageid(*invitation).value_or(QString())},
                             {"status", status}});
  }
};

// She taps 修改 on his invitation and sends her own: her phone drops his, and so does his; accepting hers leaves
// no invitation open on his phone, one date plan on the service.
TEST_F(KRChatDatesTwoPhoneTest, HerChangeOfHisInvitationTakesItsPlaceOnHisPhone) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto his = heInvites(QStringLiteral("电影"));
  ASSERT_NE(his, nullptr);

  QJsonObject ext{{"type", 2}, {"content", content(QStringLiteral("公园"))}};
  ext.insert("replacedId", IMMessage_Extension::briefMessageid(*his).value_or(QString()));
  const auto hers = partnerSendsText(QString(), ext);
  // His row fades out first, then hers comes.
  ASSERT_TRUE(waitForRows([&] { return rowOf(his->messageId()) == nullptr; }, 10));
  advance(1.0);
  ASSERT_TRUE(waitForRows([&] { return rowOf(hers->messageId()) != nullptr; }, 10));
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->message(his->messageId()), nullptr);

  press(hers->messageId(), QStringLiteral("accept"));
  ASSERT_TRUE(waitForRows([&] { return statusOfRow(hers->messageId()) == 2 && datePlans() == 1; }, 10));
  ASSERT_TRUE(runUntil([&] { return !datingCommands().empty(); }, 10));
  EXPECT_EQ(datingCommands().back()->ext()->value("status").toInt(), 2);

  // Nothing open any more: the date key opens the form at once.
  const auto nav = chat_->navigationController();
  chat_->handleMoreDateKey();
  advance(1.0);
  EXPECT_EQ(shownAlert(), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController()), nullptr);
}

// He invites, then clears his chat records in the settings: the open invitation stays, so the date key still
// offers it before a second one, and her acceptance reaches it with its tip.
TEST_F(KRChatDatesTwoPhoneTest, ClearingTheChatKeepsTheOpenInvitationSheMayStillAnswer) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto his = heInvites(QStringLiteral("电影"));
  ASSERT_NE(his, nullptr);
  partnerSendsText(QStringLiteral("好呀"));
  ASSERT_TRUE(waitForRows([&] { return texts().contains(QStringLiteral("好呀")); }, 10));
  home_->dismissViewControllerAnimated(false);
  chat_.reset();
  advance(0.5);

  // 设置 → 清除本地聊天记录 → 确定.
  auto settings = std::make_shared<KRIndividuationViewController>();
  home_->navigationController()->pushViewController(settings, false);
  advance(0.5);
  const auto table = settings->tableView();
  table->scrollToRowAtIndexPath({1, 2}, ui::TableViewScrollPosition::Middle, false);
  window()->layoutIfNeeded();
  const auto row = table->cellForRowAtIndexPath({1, 2});
  ASSERT_NE(row, nullptr);
  driver().tap(row);
  advance(0.3);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  advance(0.5);
  (void)home_->navigationController()->popViewControllerAnimated(false);
  advance(0.5);

  const auto store = IMClient::sharedClient()->messageStore();
  EXPECT_NE(store->message(his->messageId()), nullptr);
  EXPECT_EQ(storedStatus(his->messageId()), 1);

  ASSERT_NE(openChat(), nullptr);
  EXPECT_EQ(texts().contains(QStringLiteral("好呀")), false);
  EXPECT_EQ(statusOfRow(his->messageId()), 1);
  const auto nav = chat_->navigationController();
  const auto screens = nav->viewControllers().size();
  chat_->handleMoreDateKey();
  ASSERT_NE(shownAlert(), nullptr);
  EXPECT_EQ(shownAlert()->message(), QStringLiteral("您还有一个未处理的约会消息"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("查看")));
  advance(0.5);
  EXPECT_EQ(nav->viewControllers().size(), screens);

  // She accepts it (her phone makes the one date plan); his phone shows the acceptance.
  sheAnswers(his, 2);
  ASSERT_TRUE(waitForRows([&] { return statusOfRow(his->messageId()) == 2; }, 10));
  EXPECT_EQ(storedStatus(his->messageId()), 2);
  const auto& rows = chat_->dataSource();
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& r) {
    const auto* s = std::get_if<QString>(&r);
    return s && s->endsWith(IMMessage_Extension::messageStatus(2));
  })) << "no tip of her acceptance";
  EXPECT_EQ(datePlans(), 0);
}

// The form the date key opens shows every label whole: "对 Ta 说" above the remark, "时间" and "地点" beside
// their values.
TEST_F(KRChatDatesTwoPhoneTest, TheInvitationFormShowsItsLabelsWhole) {
  ASSERT_NE(openChat(), nullptr);
  chat_->handleMoreDateKey();
  advance(1.0);
  const auto form =
      std::dynamic_pointer_cast<KRChatDatingViewController>(chat_->navigationController()->topViewController());
  ASSERT_NE(form, nullptr);
  window()->layoutIfNeeded();
  const auto remark = driver().findView([](const ui::View& v) {
    const auto* label = dynamic_cast<const ui::Label*>(&v);
    return label && label->text() == QStringLiteral("对 Ta 说");
  });
  ASSERT_NE(remark, nullptr);
  const auto cuts = ui::TextFit::check(*window());
  EXPECT_TRUE(cuts.empty()) << ui::TextFit::describe(cuts).toStdString();
}

}  // namespace
