// The chat opened on a phone that started while its chat server could not be reached: the history shows, a
// message typed meanwhile is the user's own, kept and marked failed, and its retry delivers it once the server is
// back.

#include "tests/Classes/chat/ChatScreenFixture.h"
#include "tests/support/KeyboardDriver.h"

#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Platform/Foundation/Clock.h"

namespace {

using namespace chat_screen_test;

class KRChatOfflineTest : public ChatScreenFixture {
 protected:
  void TearDown() override {
    if (!server_->isRunning()) EXPECT_TRUE(server_->start());
    KRUserInfo::shareInfo()->setIm_pwd(QString());
    ChatScreenFixture::TearDown();
  }

  // The program starts again with the server stopped: the shell logs the signed-in user in and runs the session.
  void restartWithoutTheServer() {
    KRChatManager::resetSharedInstanceForTests();
    bool off = false;
    IMClient::sharedClient()->logoff(false, [&](const auto&) { off = true; });
    ASSERT_TRUE(runUntil([&] { return off; }));
    server_->stop();
    KRUserInfo::shareInfo()->setIm_pwd(imPwd(couple_.maleId));
    const auto session = KRChatManager::shareInstance();
    session->loginUser();
    session->run();
    ASSERT_TRUE(runUntil([&] { return !session->isLogging(); }, 10));
    ASSERT_FALSE(IMClient::sharedClient()->isLoggedIn());
  }

  // A sign-in on a phone that kept this account's chat from before: the sign-in brings no chat password, so the
  // shell's login does nothing until the profile brings one.
  void signInWithoutAChatPassword() {
    KRChatManager::resetSharedInstanceForTests();
    bool off = false;
    IMClient::sharedClient()->logoff(false, [&](const auto&) { off = true; });
    ASSERT_TRUE(runUntil([&] { return off; }));
    ASSERT_EQ(IMClient::sharedClient()->messageStore(), nullptr);
    KRUserInfo::shareInfo()->setIm_pwd(QString());
    const auto session = KRChatManager::shareInstance();
    session->loginUser();
    session->run();
  }
  // The shell's profile refresh after a sign-in, answered (or refused) by the couple service.
  void refreshProfile() {
    const auto before = profileCalls();
    KRUserInfo_Refresh::refreshInfoFromNetWork();
    ASSERT_TRUE(runUntil([&] { return profileCalls() > before; }));
    (void)runUntil([] { return false; }, 0.5);
  }
  [[nodiscard]] int profileCalls() const {
    int n = 0;
    for (const auto& call : standin_->service().calls()) n += call.path == profilePath();
    return n;
  }
  [[nodiscard]] QString profilePath() const { return QStringLiteral("/api/v2/user/%1/profile/").arg(me_); }

  // What he types, sent with the return key.
  void typeAndSend(const QString& text) {
    driver().tap(chat_->inputToolbar()->textView());
    korrintest::KeyboardDriver keys(window());
    ASSERT_TRUE(keys.type(text));
    ASSERT_TRUE(keys.pressReturn());
  }

  [[nodiscard]] KRChatViewCell::Ptr cellOfRow(const QString& messageId) {
    const auto bubble = bubbleOfRow(messageId);
    for (auto v = bubble ? bubble->superview() : nullptr; v; v = v->superview()) {
      if (auto cell = std::dynamic_pointer_cast<KRChatViewCell>(v)) return cell;
    }
    return nullptr;
  }
  [[nodiscard]] std::shared_ptr<MessageModel> rowOf(const QString& messageId) const {
    for (const auto& m : models()) {
      if (m->messageId() == messageId) return m;
    }
    return nullptr;
  }
  // The message is his and failed in the store, and its row says so in a chat opened again from that store.
  void expectKeptAsHisFailedThroughAReopen(const QString& id) {
    const auto kept = IMClient::sharedClient()->messageStore()->message(id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->from(), me_);
    EXPECT_EQ(kept->deliveryState(), clients::IMDeliveryState::Failed);
    home_->dismissViewControllerAnimated(false);
    chat_.reset();
    advance(0.5);
    ASSERT_NE(openChat(), nullptr);
    ASSERT_NE(rowOf(id), nullptr);
    EXPECT_TRUE(rowOf(id)->isSender());
    EXPECT_EQ(rowOf(id)->status(), 3);
  }
};

TEST_F(KRChatOfflineTest, HistoryShowsAndAMessageTypedMeanwhileIsKeptFailedAndSentOnceLater) {
  const qint64 start = static_cast<qint64>(fnd::Clock::now() * 1000) - 3'600'000;
  for (int i = 0; i < 20; ++i) stored(QStringLiteral("旧%1").arg(i), start + i * 30'000, i % 2 == 0);
  restartWithoutTheServer();

  ASSERT_NE(openChat(), nullptr);
  advance(KRChatManager::kHeartInterval);
  settleList();
  EXPECT_EQ(chat_->titleView()->title(), KRChatViewController::kDisconnectedTitle);
  ASSERT_EQ(models().size(), 10u);
  EXPECT_EQ(texts().back(), QStringLiteral("旧19"));
  EXPECT_FALSE(hasStringRow(KRChatViewController::kWelcome));

  const auto& bar = chat_->inputToolbar();
  driver().tap(bar->textView());
  korrintest::KeyboardDriver keys(window());
  ASSERT_TRUE(keys.type(QStringLiteral("路上没信号")));
  ASSERT_TRUE(keys.pressReturn());
  ASSERT_TRUE(waitForRows([&] { return models().size() == 11u && models().back()->status() == 3; }));
  const auto typed = models().back();
  EXPECT_EQ(typed->content(), QStringLiteral("路上没信号"));
  EXPECT_TRUE(typed->isSender());
  const QString id = typed->messageId();
  // Shown again from the store, still his and failed.
  ASSERT_NO_FATAL_FAILURE(expectKeptAsHisFailedThroughAReopen(id));

  // The server comes back: the next tick logs in, and the retry sends the message, once.
  ASSERT_TRUE(server_->start());
  const auto partner = partnerPhone();
  ASSERT_TRUE(waitUntil(
      [&] {
        if (!IMClient::sharedClient()->isConnected()) advance(KRChatManager::kHeartInterval);
        return IMClient::sharedClient()->isConnected();
      },
      60));
  settleList();
  EXPECT_EQ(chat_->titleView()->title(), KRChatViewController::kTitle);
  const auto cell = cellOfRow(id);
  ASSERT_NE(cell, nullptr);
  ASSERT_FALSE(cell->retryButton()->isHidden());
  driver().tap(cell->retryButton());
  ASSERT_TRUE(waitForRows([&] { return rowOf(id) && rowOf(id)->status() == 2; }, 10));
  ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }, 10));
  (void)runUntil([] { return false; }, 1);
  ASSERT_EQ(partner->received.size(), 1u);
  EXPECT_EQ(partner->received[0]->messageId(), id);
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->message(id)->deliveryState(), clients::IMDeliveryState::Delivered);
}

// Signed in, the profile refused: the chat has its history and keeps what he types as his, failed; once the profile
// answers, the chat logs in and the retry delivers it once.
TEST_F(KRChatOfflineTest, BeforeTheProfileAnswersTheChatShowsItsHistoryAndKeepsWhatIsTyped) {
  const qint64 start = static_cast<qint64>(fnd::Clock::now() * 1000) - 3'600'000;
  for (int i = 0; i < 4; ++i) stored(QStringLiteral("从前%1").arg(i), start + i * 30'000, i % 2 == 0);
  standin_->service().injectFault([&] {
    auto f = standin::Fault::httpStatus(profilePath(), 500, 500);
    f.count = -1;
    return f;
  }());
  signInWithoutAChatPassword();
  refreshProfile();
  ASSERT_TRUE(KRUserInfo::shareInfo()->im_pwd().isEmpty());
  ASSERT_FALSE(IMClient::sharedClient()->isLoggedIn());

  ASSERT_NE(openChat(), nullptr);
  ASSERT_EQ(texts().size(), 4u);
  EXPECT_EQ(texts().back(), QStringLiteral("从前3"));

  typeAndSend(QStringLiteral("资料还没到"));
  ASSERT_TRUE(waitForRows([&] { return models().size() == 5u && models().back()->status() == 3; }));
  const QString id = models().back()->messageId();
  EXPECT_TRUE(models().back()->isSender());
  // A chat opened again reads the same store.
  ASSERT_NO_FATAL_FAILURE(expectKeptAsHisFailedThroughAReopen(id));

  // The profile answers: the chat logs in with the password it brings, and the retry sends the message once.
  standin_->service().clearFaults();
  const auto partner = partnerPhone();
  refreshProfile();
  ASSERT_FALSE(KRUserInfo::shareInfo()->im_pwd().isEmpty());
  ASSERT_TRUE(runUntil([&] { return IMClient::sharedClient()->isConnected(); }, 10));
  settleList();
  const auto cell = cellOfRow(id);
  ASSERT_NE(cell, nullptr);
  driver().tap(cell->retryButton());
  ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }, 10));
  (void)runUntil([] { return false; }, 1);
  ASSERT_EQ(partner->received.size(), 1u);
  EXPECT_EQ(partner->received[0]->messageId(), id);
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->message(id)->deliveryState(), clients::IMDeliveryState::Delivered);
}

}  // namespace
