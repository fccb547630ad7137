#include "tests/Classes/shell/KRAppTestSupport.h"

#include "Classes/community/main/OMMainViewController.h"
#include "Classes/discover/KRDiscoverViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Widgets/ProgressStrip.h"

namespace {

using korrintest::AppLaunchTestCase;

class KRMainRootsTest : public AppLaunchTestCase {
 protected:
  void TearDown() override {
    for (const auto& alert : ui::AlertView::visibleAlerts()) alert->removeFromSuperview();
    KRMessageCenter::resetSharedCenterForTests();
    AppLaunchTestCase::TearDown();
  }
  [[nodiscard]] KRTabBarController::Ptr menu() const { return std::dynamic_pointer_cast<KRTabBarController>(root()); }
};

TEST_F(KRMainRootsTest, ASignedInLaunchShowsTheFourRootsAndACreateLinkFillsTheComposerOverTheFeed) {
  archiveAccount();
  launch();
  ASSERT_TRUE(menu());
  const auto& roots = KRDrawerManager::shareManager()->realViewControllers();
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_TRUE(std::dynamic_pointer_cast<KRFeedViewController>(roots[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<OMMainViewController>(roots[1]));
  EXPECT_TRUE(std::dynamic_pointer_cast<KRDiscoverViewController>(roots[2]));
  EXPECT_TRUE(std::dynamic_pointer_cast<KRSettingViewController>(roots[3]));
  EXPECT_EQ(KRAppDelegate::topVC(), roots[0]);

  delegate_->openURL(*fnd::Application::sharedApplication(), QUrl(QStringLiteral("korrin://create?text=a+b%20c")),
                     {}, {});
  advance(1);
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(menu()->presentedViewController());
  ASSERT_TRUE(nav);
  const auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->textView()->text(), QStringLiteral("a b c"));

  // Opening a screen pushes it onto the top screen's stack.
  const auto page = std::make_shared<KRBaseViewController>();
  KRAppDelegate::openVC(page);
  advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(KRAppDelegate::topVC(), page);

  // With the composer on top the feed is no longer the top screen: the text is copied instead.
  KRToast::clearHistory();
  delegate_->openURL(*fnd::Application::sharedApplication(), QUrl(QStringLiteral("korrin://create?text=x")), {}, {});
  advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(KRToast::history().size(), 1);

  // A top screen outside any navigation stack gets the new screen presented over it, in a stack of its own whose
  // back item dismisses it.
  const auto bare = std::make_shared<KRBaseViewController>();
  page->presentViewController(bare, false);
  advance(1);
  EXPECT_EQ(KRAppDelegate::topVC(), bare);
  const auto over = std::make_shared<KRBaseViewController>();
  EXPECT_TRUE(KRAppDelegate::openVC(over));
  advance(1);
  const auto wrapped = std::dynamic_pointer_cast<ui::NavigationController>(bare->presentedViewController());
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->viewControllers(), std::vector<ui::ViewController::Ptr>{over});
  ASSERT_FALSE(wrapped->navigationBar()->leftViews().empty());
  driver().tap(wrapped->navigationBar()->leftViews().front());
  advance(1);
  EXPECT_EQ(bare->presentedViewController(), nullptr);

  // The composer keeps its text as a draft when it closes: close it here, in this test's own store.
  menu()->dismissViewControllerAnimated(false);
  advance(1);
}

TEST_F(KRMainRootsTest, ThePasscodeScreenCountsWrongEntriesAndOpensOnTheRightOne) {
  archiveAccount(QStringLiteral("1234"));
  launch();
  const auto lockNav = std::dynamic_pointer_cast<ui::NavigationController>(root());
  ASSERT_TRUE(lockNav);
  const auto lock = std::dynamic_pointer_cast<KRPasscodeViewController>(lockNav->topViewController());
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->passcode(), QStringLiteral("1234"));

  lock->enterDigits(QStringLiteral("12"));
  lock->enterDigits(QStringLiteral("1299"));
  EXPECT_EQ(lock->failedAttempts(), 1);
  EXPECT_EQ(root(), lockNav);

  // Its log-out button asks first while fewer than five entries were wrong; "取消" keeps the lock.
  window()->layoutIfNeeded();
  driver().tap(lockNav->navigationBar()->leftViews().at(0));
  advance(1);
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->title(), QStringLiteral("注销"));
  driver().tapAlertButton(QStringLiteral("取消"));
  advance(1);
  EXPECT_EQ(root(), lockNav);

  lock->enterDigits(QStringLiteral("1234"));
  advance(1);
  EXPECT_TRUE(menu());
}

TEST_F(KRMainRootsTest, SigningOutAtTheLockForgetsItsWrongEntries) {
  const auto lockOf = [this] {
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root());
    return nav ? std::dynamic_pointer_cast<KRPasscodeViewController>(nav->topViewController()) : nullptr;
  };
  archiveAccount(QStringLiteral("1234"));
  launch();
  auto lock = lockOf();
  ASSERT_TRUE(lock);
  lock->enterDigits(QStringLiteral("0000"));
  lock->enterDigits(QStringLiteral("1111"));
  EXPECT_EQ(lock->failedAttempts(), 2);

  // The user gives up and signs out from the lock.
  window()->layoutIfNeeded();
  driver().tap(std::dynamic_pointer_cast<ui::NavigationController>(root())->navigationBar()->leftViews().at(0));
  advance(1);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  // The settings write, then the sign-out: both answered by the service.
  ASSERT_TRUE(waitUntil([this] { return root() == KRStartManager::shareManager()->contentViewController(); }, 60));

  // Signing in again to the same account: the lock starts with all five tries.
  archiveAccount(QStringLiteral("1234"));
  launch();
  lock = lockOf();
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->failedAttempts(), 0);
  EXPECT_TRUE(lock->failedBox()->isHidden());
}

TEST_F(KRMainRootsTest, SignOutLeavesNothingForTheNextCoupleToTripOn) {
  archiveAccount();
  launch();
  ASSERT_TRUE(menu());
  const auto drawer = KRDrawerManager::shareManager();
  drawer->setSelectedIndex(2);
  const auto centre = KRMessageCenter::shareCenter();
  centre->setHasNewFeedBack(true);
  centre->setHasNewNote(true);
  ui::ProgressStrip::showWithMessage(KRDrawerManager::kSending);
  const QString mark = markPushReports();

  KRAppDelegate::switchToStart();
  advance(1);
  EXPECT_EQ(root(), KRStartManager::shareManager()->contentViewController());
  EXPECT_EQ(KRStartManager::shareManager()->currentViewController(), KRStartManager::shareManager()->viewControllers().at(1));
  EXPECT_EQ(drawer->selectedIndex(), 0);
  EXPECT_TRUE(drawer->realViewControllers().empty());
  EXPECT_EQ(drawer->builtMenuViewController(), nullptr);
  EXPECT_FALSE(centre->hasNewFeedBack());
  EXPECT_FALSE(centre->hasNewNote());
  EXPECT_FALSE(ui::ProgressStrip::isShown());
  EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
  EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedOut);
  // The alias goes with the account.
  EXPECT_TRUE(runUntil([&] { return pushReports(mark) > 0; }));

  // The next couple starts on the first tab with fresh roots.
  archiveAccount();
  KRAppDelegate::switchToMainWith(false);
  advance(1);
  ASSERT_TRUE(menu());
  EXPECT_EQ(drawer->selectedIndex(), 0);
  EXPECT_EQ(menu()->selectedIndex(), 0u);
  EXPECT_EQ(drawer->realViewControllers().size(), 4u);
}

}  // namespace
