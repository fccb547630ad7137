// The chat screen as the session manager opens and closes it: presented over whatever is on top with the
// partner as chatter, its title following the connection, closed by its back button, and the badges redrawn as
// it goes.

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Libraries/KRTabBarController/KRTabBarItem.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "tests/support/UIDriver.h"

#include <cmath>

namespace {

// Adds nothing to its base: it fills the four tabs and is the screen the chat is presented over,
// so a test can tell by comparing pointers that the chat has gone.
class Home : public KRFirstViewController {};

// Signs in a user (501) with a partner (502) and puts a plain screen in the window. The tests then
// open the chat through the manager or a push, and read the result from the top screen.
class KRChatScreenTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    // The users and the token go in before anything is opened, because the chat takes its chatter
    // from the partner's id.
    auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 501}, {"gender", 2}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 502}, {"gender", 1}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", 9}}));
    info->setAccess_token(QStringLiteral("token"));
    // The tab bar whose badges the chat redraws; not on screen.
    const auto drawer = KRDrawerManager::shareManager();
    drawer->setRealViewControllers(
        {std::make_shared<Home>(), std::make_shared<Home>(), std::make_shared<Home>(), std::make_shared<Home>()});
    menu_ = drawer->menuViewController();
    home_ = std::make_shared<Home>();
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(home_));
    settle();
  }
  void TearDown() override {
    // Lets go of the tab bar before the drawer is reset, so the fixture does not keep it alive
    // past its owner. The shared user is cleared after the managers.
    menu_.reset();
    KRDrawerManager::shareManager()->reset();
    KRChatManager::resetSharedInstanceForTests();
    auto info = KRUserInfo::shareInfo();
    info->setAccess_token(QString());
    info->setMe(nullptr);
    info->setOther(nullptr);
    info->setLover(nullptr);
    UITestCase::TearDown();
  }

  // Gives presenting and closing the time to finish; until then the top screen may still be the
  // old one.
  void settle() { advance(1.0); }

  // Null when something else is on top, so it serves both to fetch the chat and to show that none
  // is open.
  std::shared_ptr<KRChatViewController> chatOnTop() const {
    return std::dynamic_pointer_cast<KRChatViewController>(KRAppDelegate::topVC());
  }

  // Takes points, while the screenshot has two pixels to a point: (300, 20) reads the pixel (600,
  // 40).
  static QColor at(const QImage& shot, double x, double y) {
    return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
  }

  std::shared_ptr<Home> home_;
  KRTabBarController::Ptr menu_;
};

TEST_F(KRChatScreenTest, ShowChatPresentsThePartnersChatAndItsBackButtonClosesIt) {
  const auto manager = KRChatManager::shareInstance();
  // Not on top: closing does nothing.
  manager->dismissChatVC();
  settle();
  EXPECT_EQ(KRAppDelegate::topVC(), home_);

  manager->showChatVC();
  settle();
  const auto chat = chatOnTop();
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), QStringLiteral("502"));
  EXPECT_FALSE(chat->isChatGroup());
  // The chat comes in a navigation controller of its own, so that controller, not the chat, is
  // what home presents.
  EXPECT_NE(std::dynamic_pointer_cast<ui::NavigationController>(home_->presentedViewController()), nullptr);
  ASSERT_NE(chat->titleView(), nullptr);
  EXPECT_EQ(chat->titleView()->title(), KRChatViewController::kTitle);

  const QImage shot = driver().screenshot(tempPath("chat.png"));
  EXPECT_EQ(at(shot, 160, 300).rgb() & 0xFFFFFF, 0xF2F2F2u);  // the skin's main background
  // The bar in the user's gender colour, with the back arrow at its left and the title in its middle drawn
  // in white over it.
  const QColor bar = at(shot, 300, 20);
  EXPECT_EQ(bar.rgb() & 0xFFFFFF, 0xFFAEC5u);
  // Steps of half a point visit each pixel once. The bar's own colour is not counted: the HSL
  // lightness of FFAEC5 is about (255 + 174) / 2 = 214, below 245.
  const auto whiteIn = [&](double left, double right) {
    int n = 0;
    for (double x = left; x < right; x += 0.5) {
      for (double y = 30; y < 56; y += 0.5) {
        n += at(shot, x, y).lightness() > 245 ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_GT(whiteIn(10, 40), 20);
  EXPECT_GT(whiteIn(160, 215), 60);
  // The gap between the title and the right button must be empty, which also shows that the probe
  // does not count the bare bar.
  EXPECT_EQ(whiteIn(240, 290), 0);
  // "生成点滴" at the right.
  EXPECT_GT(whiteIn(300, 370), 20);

  const auto back = chat->navigationItem()->leftBarButtonItem();
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->customView(), nullptr);
  ASSERT_TRUE(menu_->centerItem());
  // A mark that the redraw would not write itself, so the "0" at the end proves that the badge was
  // set anew on leaving.
  menu_->centerItem()->setBadgeValue(QStringLiteral("-"));
  driver().tap(back->customView());
  settle();
  EXPECT_EQ(KRAppDelegate::topVC(), home_);
  EXPECT_EQ(home_->presentedViewController(), nullptr);
  // Leaving redraws the badges: the chat was read.
  EXPECT_EQ(menu_->centerItem()->badgeValue(), QStringLiteral("0"));
}

TEST_F(KRChatScreenTest, TitleFollowsTheConnection) {
  KRChatManager::shareInstance()->showChatVC();
  settle();
  const auto chat = chatOnTop();
  ASSERT_NE(chat, nullptr);
  struct Case {
    QString notification;
    QString title;
    bool busy;
  };
  // The cases run in order on one screen, each starting from what the last one left. The second
  // reconnect makes the title busy again, so the connected case has something to clear; the last,
  // a foreign name, must change nothing.
  const Case cases[] = {
      {kKRChatReconnectNotification, KRChatViewController::kConnectingTitle, true},
      {kKRChatDisconnectedNotification, KRChatViewController::kDisconnectedTitle, false},
      {kKRChatReconnectNotification, KRChatViewController::kConnectingTitle, true},
      {kKRChatConnectedNotification, KRChatViewController::kTitle, false},
      {QStringLiteral("com.norvale.korrin.chat.other"), KRChatViewController::kTitle, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notification.toStdString());
    fnd::NotificationCenter::defaultCenter().postNotificationName(c.notification);
    // Read straight after the post without settling: the title has to change during the post
    // itself.
    EXPECT_EQ(chat->titleView()->title(), c.title);
    EXPECT_EQ(chat->isBusying(), c.busy);
  }
}

TEST_F(KRChatScreenTest, AChatNotificationOpenedFromOutsideOpensTheChatOnce) {
  const auto app = fnd::Application::sharedApplication();
  const auto center = KRMessageCenter::shareCenter();
  const QVariantMap chat{{QStringLiteral("t"), 9}};
  // In use: the chat push only counts.
  center->handleRemoteNotification(chat);
  settle();
  EXPECT_EQ(chatOnTop(), nullptr);
  // The same push is sent again, and only the app's state differs, so the background is what makes
  // it open the chat.
  app->enterBackground();
  center->handleRemoteNotification(chat);
  settle();
  const auto opened = chatOnTop();
  ASSERT_NE(opened, nullptr);
  // Already on top: the same screen stays, nothing is stacked on it.
  center->handleRemoteNotification(chat);
  settle();
  EXPECT_EQ(chatOnTop(), opened);
  // A second chat would be presented over this navigation controller, so nothing may be there.
  EXPECT_EQ(opened->navigationController()->presentedViewController(), nullptr);
  // TearDown does not reset the message center, so the test that uses it does so here.
  KRMessageCenter::resetSharedCenterForTests();
}

TEST_F(KRChatScreenTest, WithoutAPartnerNothingOpens) {
  // Removed after SetUp, so the user and the token are still there and only the missing partner
  // can keep the chat closed.
  KRUserInfo::shareInfo()->setOther(nullptr);
  KRChatManager::shareInstance()->showChatVC();
  settle();
  EXPECT_EQ(KRAppDelegate::topVC(), home_);
}

}  // namespace
