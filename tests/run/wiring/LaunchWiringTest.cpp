// Launches through the program's own wiring (app/AppSetup) over an account archived as the last run left it,
// with a passcode: what a notification opens once the right code is typed on the lock's number pad.
#include "tests/Classes/shell/KRAppTestSupport.h"
#include "tests/support/KeyboardDriver.h"

#include "app/AppSetup.h"

#include "Classes/chat/KRChatViewController.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/services/Tools.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/FileManager.h"

namespace {

// A chat push as the push service sends it: the payload as JSON text under "payload".
const QVariantMap kChatPush{{QStringLiteral("payload"), QStringLiteral(R"({"t":9})")}};

class LaunchWiringTest : public korrintest::AppLaunchTestCase {
 protected:
  void TearDown() override {
    if (const auto root = window()->rootViewController()) {
      for (auto top = root->presentedViewController(); top; top = root->presentedViewController()) {
        top->dismissViewControllerAnimated(false);
        advance(0.5);
      }
    }
    AppLaunchTestCase::TearDown();
  }

  void launchWired(const QVariantMap& options = {}) {
    startWired(options);
    (void)window()->renderImage();
    advance(1);
  }

  // The launch alone, before the window has drawn anything.
  void startWired(const QVariantMap& options = {}) {
    delegate_ = std::make_shared<KRAppDelegate>();
    delegate_->setWindow(window());
    AppSetup::wire(delegate_);
    ASSERT_TRUE(fnd::Application::sharedApplication()->launch(delegate_, options));
  }

  [[nodiscard]] int profileRequests() const {
    int count = 0;
    for (const auto& call : standin_->service().calls()) count += call.path == QLatin1String("/api/v2/user/1/profile/");
    return count;
  }

  [[nodiscard]] static bool stickersUnpacked() {
    for (const QString& package : KREmotionManager::shareManager()->getExpressionPackage()) {
      if (!fnd::FileManager::fileExists(Tools::expressionPath() + u'/' + package + QStringLiteral("/conf.json"))) {
        return false;
      }
    }
    return true;
  }

  // Types the code on the number pad of the lock on top.
  void unlock() {
    ASSERT_NE(std::dynamic_pointer_cast<KRPasscodeViewController>(KRAppDelegate::topVC()), nullptr);
    korrintest::KeyboardDriver keys(window());
    ASSERT_TRUE(keys.type(QStringLiteral("1234")));
    advance(1.5);
  }

  [[nodiscard]] int chatsShown() const {
    int count = 0;
    for (auto top = window()->rootViewController(); top; top = top->presentedViewController()) {
      const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top);
      if (nav && std::dynamic_pointer_cast<KRChatViewController>(nav->topViewController())) ++count;
    }
    return count;
  }
};

TEST_F(LaunchWiringTest, AChatPushThatOpenedALockedApplicationOpensTheChatOnceTheRightCodeIsIn) {
  archiveAccount(QStringLiteral("1234"));
  launchWired({{fnd::Application::kLaunchOptionsRemoteNotificationKey, kChatPush}});
  EXPECT_EQ(chatsShown(), 0);
  unlock();
  EXPECT_NE(std::dynamic_pointer_cast<KRTabBarController>(window()->rootViewController()), nullptr);
  EXPECT_EQ(chatsShown(), 1);
  EXPECT_TRUE(delegate_->pushUserInfo().isEmpty());
}

TEST_F(LaunchWiringTest, AChatPushSeenWhileOpenDoesNotOpenTheChatAtALaterUnlock) {
  archiveAccount(QStringLiteral("1234"));
  launchWired();
  unlock();
  auto& app = *fnd::Application::sharedApplication();
  // Seen while the application is open: the chat is not forced open, and nothing is kept for later.
  app.receiveRemoteNotification(kChatPush);
  advance(1);
  EXPECT_EQ(chatsShown(), 0);

  app.resignActive();
  app.becomeActive();
  advance(1);
  unlock();
  EXPECT_EQ(window()->rootViewController()->presentedViewController(), nullptr);
  EXPECT_EQ(chatsShown(), 0);
}

// The main interface is on the screen before the profile refresh, the push alias and the stickers; those follow
// right after the first frame.
TEST_F(LaunchWiringTest, TheLaunchsNetworkAndFileWorkFollowsTheFirstFrame) {
  archiveAccount();
  startWired();
  drainMainQueue();
  EXPECT_NE(std::dynamic_pointer_cast<KRTabBarController>(window()->rootViewController()), nullptr);
  const auto push = KRPushManager::shareInstance();
  ASSERT_NE(push->pushClient(), nullptr);
  EXPECT_TRUE(push->pushClient()->alias().isEmpty());
  EXPECT_FALSE(stickersUnpacked());
  EXPECT_EQ(profileRequests(), 0);

  (void)window()->renderImage();
  EXPECT_TRUE(push->pushClient()->alias().isEmpty());
  drainMainQueue();
  EXPECT_EQ(push->pushClient()->alias(), QStringLiteral("1"));
  EXPECT_TRUE(stickersUnpacked());
  EXPECT_TRUE(waitUntil([this] { return profileRequests() == 1; }));
}

}  // namespace
