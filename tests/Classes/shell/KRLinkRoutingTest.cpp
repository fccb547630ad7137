#include "tests/Classes/shell/KRAppTestSupport.h"

#include "Classes/account/KRRegisterInviteViewController.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Media/AudioSession.h"

#include <QUrl>

#include <optional>

namespace {

class KRLinkRoutingTest : public korrintest::AppLaunchTestCase {
 protected:
  void SetUp() override {
    AppLaunchTestCase::SetUp();
    fnd::Pasteboard::generalPasteboard()->setString(QString());
  }

  // Opens the link; the composer it opened (its text), which is closed again.
  bool open(const QString& link) {
    const bool taken = fnd::Application::sharedApplication()->handleOpenURL(QUrl(link), QStringLiteral("other.app"));
    advance(0.6);
    const auto shown = root() ? root()->presentedViewController() : nullptr;
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(shown);
    if (const auto composer = nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr) {
      composed_ << composer->textView()->text();
      shown->dismissViewControllerAnimated(false);
      advance(0.6);
    }
    return taken;
  }

  [[nodiscard]] bool mainIsRoot() const { return std::dynamic_pointer_cast<KRTabBarController>(root()) != nullptr; }
  [[nodiscard]] bool startIsRoot() const {
    return root() && root() == KRStartManager::shareManager()->contentViewController();
  }

  QStringList composed_;
};

TEST_F(KRLinkRoutingTest, CreateLinksFillTheComposerOnlyOverTheSignedInFeed) {
  archiveAccount();
  launch();
  struct Case {
    const char* link;
    std::optional<QString> text;  // nothing: no part is used
  };
  const Case cases[] = {
      {"korrin://create?text=a+b%20c", QStringLiteral("a b c")},
      {"korrin://create?text=", QString()},
      {"korrin://create?text", std::nullopt},           // one piece
      {"korrin://create?text=a=b", std::nullopt},       // three pieces
      {"korrin://create?text=%E4%BD", std::nullopt},    // escapes that do not decode to text
      // The link reader keeps a lone percent sign as itself, so this one arrives as typed, never as nothing.
      {"korrin://create?text=%ZZ", QStringLiteral("%ZZ")},
      {"korrin://create?other=1", std::nullopt},
      {"korrin://create?text=%E4%BD%A0%E5%A5%BD", QStringLiteral("你好")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    composed_.clear();
    EXPECT_TRUE(open(QString::fromUtf8(c.link)));
    if (c.text) {
      EXPECT_EQ(composed_, QStringList{*c.text});
    } else {
      EXPECT_TRUE(composed_.isEmpty());
    }
  }
  // Not over the feed: the text is copied instead.
  const auto feedTab = std::dynamic_pointer_cast<ui::NavigationController>(KRDrawerManager::shareManager()->currentViewController());
  ASSERT_TRUE(feedTab);
  feedTab->pushViewController(std::make_shared<KRSecondViewController>(), false);
  composed_.clear();
  EXPECT_TRUE(open(QStringLiteral("korrin://create?text=hello")));
  EXPECT_TRUE(composed_.isEmpty());
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("hello"));
}

TEST_F(KRLinkRoutingTest, CreateLinksWhileSignedOutAreCopiedAndOtherHostsGoToTheSocialClient) {
  launch();
  EXPECT_TRUE(open(QStringLiteral("korrin://create?text=note%20me")));
  EXPECT_TRUE(composed_.isEmpty());
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("note me"));
  // Another host is the social client's to answer; it knows none of these.
  EXPECT_FALSE(open(QStringLiteral("korrin://open?post_id=1")));
}

TEST_F(KRLinkRoutingTest, SignInAndSignOutRoadsSwitchTheRootOnce) {
  launch();
  ASSERT_TRUE(startIsRoot());
  int feedRefreshes = 0;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshFeedNotification, [&feedRefreshes](const fnd::Notification&) { ++feedRefreshes; });

  // The registration road: the main interface with the invitation fading in over it.
  archiveAccount();
  KRUserInfo::shareInfo()->unarchiveFromDisk();
  const QString mark = markPushReports();
  KRAppDelegate::switchToMainWith(true);
  EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedIn);
  advance(0.6);
  ASSERT_TRUE(mainIsRoot());
  EXPECT_EQ(KRStartManager::shareManager()->contentViewController(), nullptr);
  EXPECT_EQ(feedRefreshes, 1);
  ASSERT_EQ(root()->childViewControllers().size() > 0, true);
  EXPECT_NE(std::dynamic_pointer_cast<KRRegisterInviteViewController>(root()->childViewControllers().back()), nullptr);
  EXPECT_TRUE(runUntil([&] { return pushReports(mark) > 0; }));

  // Already on the main interface: nothing switches, though the start container is built on the way.
  const auto main = root();
  KRAppDelegate::switchToMainWith(false);
  advance(1);
  EXPECT_EQ(root(), main);
  EXPECT_EQ(feedRefreshes, 1);

  // The sign-out road, as the error handler takes it: the log-in page, everything torn down after.
  KRStartSwitch::switchToStart();
  EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedOut);
  advance(0.6);
  ASSERT_TRUE(startIsRoot());
  const auto start = KRStartManager::shareManager();
  EXPECT_EQ(start->currentViewController(), start->viewControllers().at(1));
  EXPECT_TRUE(KRDrawerManager::shareManager()->realViewControllers().empty());
  EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());

  // A second sign-out finds the start container already shown.
  const int switches = KRStartSwitch::switchCount();
  KRAppDelegate::switchToStart();
  advance(1);
  EXPECT_TRUE(startIsRoot());
  EXPECT_EQ(KRStartSwitch::switchCount(), switches);
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST(KRMicrophoneCheckTest, DeniedOnlyWhenTheUserRefused) {
  using Permission = media::RecordPermission;
  auto& session = media::AudioSession::shared();
  for (const auto& [permission, denied] : {std::pair{Permission::Undetermined, false},
                                           std::pair{Permission::Denied, true},
                                           std::pair{Permission::Granted, false}}) {
    session.setRecordPermission(permission);
    EXPECT_EQ(Tools::AVAudioSessionAuthorizationStatusDenied(), denied);
  }
  session.resetForTests();
}

}  // namespace
