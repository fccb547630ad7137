#include "tests/Classes/shell/KRAppTestSupport.h"

#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Clients/IM/IMClient.h"

#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/ImageView.h"

#include <QString>

namespace {

using korrintest::AppLaunchTestCase;

const QVariantMap kPayload{{QStringLiteral("type"), 8}, {QStringLiteral("id"), QStringLiteral("77")}};

QVariantMap launchedBy(const QVariantMap& payload) {
  return {{fnd::Application::kLaunchOptionsRemoteNotificationKey, payload}};
}

class KRAppDelegateTest : public AppLaunchTestCase {
 protected:
  [[nodiscard]] bool mainIsRoot() const { return std::dynamic_pointer_cast<KRTabBarController>(root()) != nullptr; }
  [[nodiscard]] bool startIsRoot() const {
    return root() && root() == KRStartManager::shareManager()->contentViewController();
  }
  [[nodiscard]] bool lockIsRoot() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(root()) != nullptr && !mainIsRoot();
  }
};

TEST_F(KRAppDelegateTest, WithoutAnAccountTheWelcomePageShowsAndTheDefaultsAreRegistered) {
  const auto delegate = launch(launchedBy(kPayload));
  EXPECT_TRUE(startIsRoot());
  EXPECT_EQ(KRStartManager::shareManager()->currentViewController(),
            KRStartManager::shareManager()->viewControllers().at(0));
  EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedOut);
  // A payload means nothing without a couple: the message centre never hears it.
  EXPECT_TRUE(routed_.empty());
  EXPECT_EQ(calls_.first(), QStringLiteral("startPush"));

  const auto registered = KRAppDelegate::registeredDefaults();
  EXPECT_EQ(registered.size(), 16);
  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults->stringForKey(QStringLiteral("kThemeName")), QStringLiteral("default"));
  EXPECT_TRUE(defaults->boolForKey(QStringLiteral("kQuoteSwitch")));
  EXPECT_EQ(registered.value(QStringLiteral("everShowIntroPage")), false);
  EXPECT_EQ(defaults->stringForKey(QStringLiteral("kCreateNoteTips")), QStringLiteral("在这里记录我们的点点滴滴"));
  // Registered values are defaults only: what the user stored stays.
  defaults->setObject(QStringLiteral("cat"), QStringLiteral("kThemeName"));
  defaults->registerDefaults(registered);
  EXPECT_EQ(defaults->stringForKey(QStringLiteral("kThemeName")), QStringLiteral("cat"));

  EXPECT_EQ(fnd::Application::sharedApplication()->remoteNotificationRegistrations(), QList<int>{7});

  // The social applications and their sign-in identity come from the configuration's script.
  auto& social = clients::SocialClient::shared();
  for (const auto app : {clients::SocialApp::WeChat, clients::SocialApp::QQ, clients::SocialApp::Weibo}) {
    EXPECT_TRUE(social.isInstalled(app));
  }
  social.resetForTests();
}

TEST_F(KRAppDelegateTest, RootChoiceForEachAccountAndLockState) {
  struct Case {
    const char* name;
    bool account;
    QString passcode;
    bool withPayload;
    bool expectLock;
    int routedAtLaunch;
  };
  const Case cases[] = {
      {"signed in, no passcode", true, {}, false, false, 0},
      {"signed in, no passcode, opened from a notification", true, {}, true, false, 1},
      {"signed in, three-character passcode", true, QStringLiteral("123"), true, false, 1},
      {"signed in, four-character passcode", true, QStringLiteral("1234"), false, true, 0},
      {"signed in, four-character passcode, opened from a notification", true, QStringLiteral("1234"), true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    archiveAccount(c.passcode);
    auto& app = *fnd::Application::sharedApplication();
    app.scheduleLocalNotification(fnd::LocalNotification{});
    launch(c.withPayload ? launchedBy(kPayload) : QVariantMap{});
    EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedIn);
    EXPECT_EQ(lockIsRoot(), c.expectLock);
    EXPECT_EQ(mainIsRoot(), !c.expectLock);
    EXPECT_EQ(static_cast<int>(routed_.size()), c.routedAtLaunch);
    // Opening from a notification clears the reminders it stood for.
    EXPECT_EQ(app.scheduledLocalNotifications().isEmpty(), c.withPayload && !c.expectLock);

    if (c.expectLock) {
      // The main interface exists only once the right passcode is in; the payload follows it, once.
      EXPECT_TRUE(KRDrawerManager::shareManager()->realViewControllers().empty());
      delegate_->passcodeEntered();
      advance(0.1);
      EXPECT_TRUE(mainIsRoot());
      ASSERT_EQ(static_cast<int>(routed_.size()), c.withPayload ? 1 : 0);
      if (c.withPayload) {
        EXPECT_EQ(routed_[0], kPayload);
      }
      EXPECT_TRUE(delegate_->pushUserInfo().isEmpty());
      delegate_->passcodeEntered();
      advance(1);
      EXPECT_EQ(static_cast<int>(routed_.size()), c.withPayload ? 1 : 0);
    } else if (c.withPayload && !routed_.empty()) {
      EXPECT_EQ(routed_[0], kPayload);
    }
  }
}

TEST_F(KRAppDelegateTest, LeavingTheForegroundLocksOnceAndTheRightPasscodeHandsOnTheWaitingPayload) {
  archiveAccount(QStringLiteral("1234"));
  launch();
  delegate_->passcodeEntered();
  advance(0.1);
  ASSERT_TRUE(mainIsRoot());
  auto& app = *fnd::Application::sharedApplication();

  app.resignActive();
  advance(1);
  const auto lock = root()->presentedViewController();
  ASSERT_NE(lock, nullptr);
  // Resigning again while the lock is on top stacks nothing.
  app.becomeActive();
  app.resignActive();
  advance(1);
  EXPECT_EQ(root()->presentedViewController(), lock);
  EXPECT_EQ(lock->presentedViewController(), nullptr);

  // A push under the lock waits; unlocking posts it with the dismissal, once.
  app.receiveRemoteNotification({{QStringLiteral("payload"), QStringLiteral("{\"type\":3,\"id\":\"9\"}")}});
  ASSERT_EQ(routed_.size(), 1u);
  EXPECT_EQ(routed_[0].value(QStringLiteral("id")).toString(), QStringLiteral("9"));
  QList<QVariantMap> dismissed;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRPasscodeDismissNotification, [&dismissed](const fnd::Notification& note) { dismissed << note.userInfo(); });
  delegate_->passcodeEntered();
  advance(1);
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
  EXPECT_EQ(root()->presentedViewController(), nullptr);
  ASSERT_EQ(dismissed.size(), 1);
  EXPECT_EQ(dismissed[0].value(QStringLiteral("type")).toInt(), 3);
  EXPECT_TRUE(delegate_->pushUserInfo().isEmpty());
}

TEST_F(KRAppDelegateTest, LifeCycleEventsReachTheServices) {
  archiveAccount();
  launch();
  auto& app = *fnd::Application::sharedApplication();
  QList<std::pair<QString, std::optional<int>>> refreshes;
  std::vector<fnd::NotificationCenter::ObserverId> observers;
  for (const auto& name : {kKRRefreshFeedNotification, kKRRefreshMemoryNotification}) {
    observers.push_back(
        fnd::NotificationCenter::defaultCenter().addObserver(name, [&refreshes](const fnd::Notification& note) {
          EXPECT_EQ(NSNotification_KRNotification::operation(note), 4);
          refreshes.append({note.name(), NSNotification_KRNotification::type(note)});
        }));
  }
  calls_.clear();

  app.enterBackground();
  EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
  EXPECT_TRUE(calls_.contains(QStringLiteral("registerLocalNotification")));
  // No passcode: no lock on the way out.
  EXPECT_EQ(root()->presentedViewController(), nullptr);

  calls_.clear();
  app.becomeActive();
  EXPECT_EQ(calls_, (QStringList{QStringLiteral("reportPushInfo")}));
  EXPECT_EQ(clients::IMClient::sharedClient()->lastApplicationEvent(), clients::IMApplicationEvent::DidBecomeActive);
  const decltype(refreshes) expected{{kKRRefreshFeedNotification, 8}, {kKRRefreshMemoryNotification, 13}};
  EXPECT_EQ(refreshes, expected);

  calls_.clear();
  app.terminate();
  EXPECT_TRUE(calls_.contains(QStringLiteral("registerLocalNotification")));
  for (const auto id : observers) fnd::NotificationCenter::defaultCenter().removeObserver(id);
}

TEST_F(KRAppDelegateTest, TheChatClientIsRegisteredByTheServiceHostAndHearsTheLifeCycle) {
  const QString key = KRAppConfiguration::string(QStringLiteral("chat"), QStringLiteral("app_key"));
  const QString devKey = KRAppConfiguration::string(QStringLiteral("chat"), QStringLiteral("dev_app_key"));
  ASSERT_FALSE(key.isEmpty());
  ASSERT_NE(key, devKey);
  const struct {
    const char* host;
    QString key;
    const char* certificate;
  } cases[] = {{"dev.korrin.norvale.example", devKey, "korrin_dev"},
               {"developer.example", devKey, "korrin_dev"},
               {"api.korrin.norvale.example", key, "korrin"},
               {"127.0.0.1:8080", key, "korrin"},
               {"lab.dev.example", key, "korrin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const auto registration = KRAppDelegate::chatRegistrationFor(QString::fromLatin1(c.host));
    EXPECT_EQ(registration.appKey, c.key);
    EXPECT_EQ(registration.certificateName, QString::fromLatin1(c.certificate));
  }

  archiveAccount();
  launch();
  const auto client = clients::IMClient::sharedClient();
  EXPECT_EQ(client->appKey(), key);
  EXPECT_EQ(client->apnsCertName(), QStringLiteral("korrin"));
  auto& app = *fnd::Application::sharedApplication();
  app.enterBackground();
  EXPECT_EQ(client->lastApplicationEvent(), clients::IMApplicationEvent::DidEnterBackground);
  app.becomeActive();
  EXPECT_EQ(client->lastApplicationEvent(), clients::IMApplicationEvent::DidBecomeActive);
}

TEST_F(KRAppDelegateTest, PushTokenAndNotificationsAreHandedOn) {
  archiveAccount();
  launch();
  auto& app = *fnd::Application::sharedApplication();
  calls_.clear();
  app.deliverDeviceToken(QByteArray::fromHex("0a1b2c3d"));
  app.failRemoteNotificationRegistration(fnd::Error{QStringLiteral("test"), 1, {}});
  EXPECT_EQ(calls_, (QStringList{QStringLiteral("token:0a1b2c3d"), QStringLiteral("token:")}));
  // The chat client hears the token and its loss too.
  EXPECT_EQ(clients::IMClient::sharedClient()->deviceToken(), QString());

  fnd::LocalNotification reminder;
  reminder.userInfo = {{QStringLiteral("kind"), QStringLiteral("date")}};
  app.receiveLocalNotification(reminder);
  delegate_->pushManagerDidRecevied(std::nullopt);
  delegate_->pushManagerDidRecevied(QVariantMap{{QStringLiteral("kind"), QStringLiteral("push")}});
  // A payload text that is not JSON routes nothing.
  app.receiveRemoteNotification({{QStringLiteral("payload"), QStringLiteral("{not json")}});
  ASSERT_EQ(routed_.size(), 2u);
  EXPECT_EQ(routed_[0].value(QStringLiteral("kind")), QStringLiteral("date"));
  EXPECT_EQ(routed_[1].value(QStringLiteral("kind")), QStringLiteral("push"));
  EXPECT_EQ(delegate_->pushUserInfo(), routed_[1]);
}

TEST_F(KRAppDelegateTest, TheUnlockScreensLogOutAsksFirstUntilFiveFailures) {
  archiveAccount(QStringLiteral("1234"));
  launch();
  delegate_->passcodeCancelled(4);
  advance(0.5);
  // Declined: still locked, still signed in.
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("取消")));
  advance(1);
  EXPECT_TRUE(lockIsRoot());
  EXPECT_EQ(KRUserInfo::shareInfo()->passcode(), QStringLiteral("1234"));

  // Five failures log out at once; the sign-out call fails here (no service), and the road still leads to
  // the start container with the account cleared.
  delegate_->passcodeCancelled(5);
  EXPECT_TRUE(KRUserInfo::shareInfo()->passcode().isEmpty());
  EXPECT_TRUE(korrintest::UIDriver::runUntil([this] { return startIsRoot(); }, 60));
  EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
  EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedOut);
}

TEST_F(KRAppDelegateTest, TheIntroShowsUntilItsLastPageIsClosed) {
  const auto defaults = [] { return fnd::UserDefaults::standardUserDefaults(); };
  defaults()->removeObjectForKey(QStringLiteral("everShowIntroPage"));
  launch();
  const auto intro = delegate_->intro();
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->superview(), root()->view());
  ASSERT_EQ(intro->pages().size(), 4u);
  const auto last = std::dynamic_pointer_cast<KRToturialView>(intro->pages().back());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<KRToturialView>(intro->pages().front())->doneButton(), nullptr);
  EXPECT_EQ(last->doneButton()->frame(), ui::Rect((375 - 140) / 2.0, 667 - 114, 140, 34));

  intro->setCurrentPageIndex(3, false);
  advance(0.1);
  driver().tap(last->doneButton());
  advance(1);
  EXPECT_EQ(intro->superview(), nullptr);
  EXPECT_TRUE(defaults()->boolForKey(QStringLiteral("everShowIntroPage")));

  // Never again.
  TearDown();
  SetUp();
  defaults()->setObject(true, QStringLiteral("everShowIntroPage"));
  launch();
  EXPECT_EQ(delegate_->intro(), nullptr);
}

TEST_F(KRAppDelegateTest, TheStartupPictureShowsWhileItsRecordIsCurrentAndItsTapOpensTheLink) {
  const auto defaults = [] { return fnd::UserDefaults::standardUserDefaults(); };
  const auto now = static_cast<qint64>(fnd::Clock::now());
  const auto pictureOnTop = [this]() -> std::shared_ptr<ui::ImageView> {
    const auto& subviews = root()->view()->subviews();
    return subviews.empty() ? nullptr : std::dynamic_pointer_cast<ui::ImageView>(subviews.back());
  };
  const QVariantMap record{{QStringLiteral("image"), QStringLiteral("https://cdn.example/a.jpg")},
                           {QStringLiteral("url"), QStringLiteral("https://example.com/offer")}};

  // Expiring this very second: no picture.
  auto expiring = record;
  expiring.insert(QStringLiteral("expires"), now);
  defaults()->setObject(expiring, QStringLiteral("adimage"));
  launch();
  EXPECT_EQ(pictureOnTop(), nullptr);

  TearDown();
  SetUp();
  auto current = record;
  current.insert(QStringLiteral("expires"), now + 60);
  defaults()->setObject(current, QStringLiteral("adimage"));
  launch();
  const auto picture = pictureOnTop();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->frame(), root()->view()->bounds());
  advance(1.0);
  {
    // The page the link asks for is recorded, not opened (the wiring tests open the in-app browser).
    korrintest::LinkScreensRecorder linkScreens;
    const AppEnvironment::Installed installed(linkScreens);
    driver().tap(picture);
    advance(0.1);
    EXPECT_EQ(picture->superview(), nullptr);
    ASSERT_EQ(linkScreens.opened.size(), 1u);
    EXPECT_EQ(linkScreens.opened[0].kind, KRLinkTarget::Kind::WebPage);
    EXPECT_EQ(linkScreens.opened[0].url, QUrl(QStringLiteral("https://example.com/offer")));
  }

  // Untouched, it fades out after its moment.
  TearDown();
  SetUp();
  defaults()->setObject(current, QStringLiteral("adimage"));
  launch();
  const auto fading = pictureOnTop();
  ASSERT_NE(fading, nullptr);
  advance(1.5 + 0.6);
  EXPECT_EQ(fading->superview(), nullptr);
}

}  // namespace
