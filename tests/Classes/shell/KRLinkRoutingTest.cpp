#include "tests/Classes/shell/KRAppTestSupport.h"

#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/account/KRRegisterInviteViewController.h"
#include "Classes/discover/KRWeatherManager.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Clients/Payment/PaymentClient.h"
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

  // Where this couple was (as the cover's weather found it).
  const auto places = KRLocationManager::shareManager();
  places->setProvince(QStringLiteral("上海"));
  places->setCity(QStringLiteral("上海"));
  places->setCoordinate2D({31.23, 121.47});
  places->setOtherProvince(QStringLiteral("北京"));
  places->setOtherCity(QStringLiteral("北京"));
  places->setOtherCoordinate2D({39.9, 116.4});

  // The sign-out road, as the error handler takes it: the log-in page, everything torn down after.
  KRStartSwitch::switchToStart();
  EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedOut);
  advance(0.6);
  ASSERT_TRUE(startIsRoot());
  const auto start = KRStartManager::shareManager();
  EXPECT_EQ(start->currentViewController(), start->viewControllers().at(1));
  EXPECT_TRUE(KRDrawerManager::shareManager()->realViewControllers().empty());
  EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
  // The places went with the couple: the next account finds its own and reports it to the service, and shows
  // no weather of this partner as its partner's.
  EXPECT_TRUE(places->province().isEmpty() && places->city().isEmpty());
  EXPECT_TRUE(places->otherProvince().isEmpty() && places->otherCity().isEmpty());
  EXPECT_EQ(places->coordinate2D().latitude, 0);
  EXPECT_EQ(places->otherCoordinate2D().latitude, 0);
  std::optional<KRWeatherStatus> weather;
  KRWeatherManager::shareInstance()->currentWeatherWithComplete(
      [&weather](KRWeatherStatus status, const auto&, const auto&) { weather = status; });
  EXPECT_EQ(weather, KRWeatherStatusNoPlace);

  // A second sign-out finds the start container already shown.
  const int switches = KRStartSwitch::switchCount();
  KRAppDelegate::switchToStart();
  advance(1);
  EXPECT_TRUE(startIsRoot());
  EXPECT_EQ(KRStartSwitch::switchCount(), switches);
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(KRLinkRoutingTest, APaymentHeldForItsReturnLinkIsAnsweredWhenTheLinkComesIn) {
  archiveAccount();
  launch();
  auto& payment = clients::PaymentClient::shared();
  payment.resetForTests();
  payment.queueOutcome(clients::PaymentClient::Outcome::Hold);
  QStringList answers;
  payment.createPayment(QJsonObject{{"id", "ch_77"},
                                    {"channel", "alipay"},
                                    {"amount", 1990},
                                    {"credential", QJsonObject{{"alipay", QJsonObject{{"orderInfo", "x"}}}}}},
                        QStringLiteral("korrin"),
                        [&answers](const QString& result, const std::optional<fnd::Error>&) { answers << result; });
  advance(0.5);
  ASSERT_TRUE(payment.isWaiting());
  // Another charge's link, or a link of another kind, leaves it waiting.
  open(QStringLiteral("korrin://pay?charge=ch_78&result=success"));
  open(QStringLiteral("korrin://create?text=hi"));
  EXPECT_TRUE(payment.isWaiting());
  EXPECT_TRUE(answers.isEmpty());
  // Its own link, as `korrin --open` hands it to the application, answers it once.
  open(QStringLiteral("korrin://pay?charge=ch_77&result=success"));
  EXPECT_EQ(answers, QStringList{clients::kPaymentResultSuccess});
  EXPECT_FALSE(payment.isWaiting());
  open(QStringLiteral("korrin://pay?charge=ch_77&result=success"));
  EXPECT_EQ(answers.size(), 1);
  payment.resetForTests();
}

TEST_F(KRLinkRoutingTest, OpeningAScreenAnswersWhetherAnythingShows) {
  archiveAccount();
  launch();
  ASSERT_TRUE(mainIsRoot());
  const auto top = KRAppDelegate::topVC();
  ASSERT_NE(top, nullptr);
  // The screen on top again: its stack refuses it, and nothing new shows.
  EXPECT_FALSE(KRAppDelegate::openVC(top));
  EXPECT_EQ(KRAppDelegate::topVC(), top);
  const auto pushed = std::make_shared<KRSecondViewController>();
  EXPECT_TRUE(KRAppDelegate::openVC(pushed));
  advance(0.6);
  EXPECT_EQ(KRAppDelegate::topVC(), pushed);

  // Over a screen without a stack the new one comes in a stack of its own.
  const auto bare = std::make_shared<KRSkinViewController>();
  root()->presentViewController(bare, false);
  advance(0.6);
  const auto presented = std::make_shared<KRSecondViewController>();
  EXPECT_TRUE(KRAppDelegate::openVC(presented));
  advance(0.6);
  EXPECT_EQ(KRAppDelegate::topVC(), presented);
  // The same screen once more: it is already shown, nothing else is.
  EXPECT_FALSE(KRAppDelegate::openVC(presented));
  root()->dismissViewControllerAnimated(false);
  advance(0.6);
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
