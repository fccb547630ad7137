#include "tests/Classes/shell/KRAppTestSupport.h"

#include "Classes/Model/community/OMRestUser.h"
#include "Classes/community/services/OMUserInfo.h"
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

#include <QFile>
#include <QJsonDocument>
#include <QString>

namespace {

using korrintest::AppLaunchTestCase;

// A favourite: the message centre hands it back with the feed's new-activity refresh.
const QVariantMap kPayload{{QStringLiteral("t"), 3}, {QStringLiteral("id"), QStringLiteral("77")}};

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
  // A locked account launched and unlocked by its right code.
  void launchUnlocked() {
    archiveAccount(QStringLiteral("1234"));
    launch();
    delegate_->passcodeEntered();
    advance(0.1);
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
  // The push manager hands its payloads to the delegate.
  EXPECT_EQ(KRPushManager::shareInstance()->delegate(), delegate);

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
    bool wrapped = false;  // the payload as a JSON text under "payload", as the push service sends it
  };
  const Case cases[] = {
      {"signed in, no passcode", true, {}, false, false, 0},
      {"signed in, no passcode, opened from a notification", true, {}, true, false, 1},
      {"signed in, no passcode, opened from a wrapped notification", true, {}, true, false, 1, true},
      {"signed in, three-character passcode", true, QStringLiteral("123"), true, false, 1},
      {"signed in, four-character passcode", true, QStringLiteral("1234"), false, true, 0},
      {"signed in, four-character passcode, opened from a notification", true, QStringLiteral("1234"), true, true, 0},
      {"signed in, four-character passcode, opened from a wrapped notification", true, QStringLiteral("1234"), true,
       true, 0, true},
  };
  const QVariantMap wrappedPayload{{QStringLiteral("payload"), QStringLiteral(R"({"t":3,"id":"77"})")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    archiveAccount(c.passcode);
    auto& app = *fnd::Application::sharedApplication();
    app.scheduleLocalNotification(fnd::LocalNotification{});
    launch(c.withPayload ? launchedBy(c.wrapped ? wrappedPayload : kPayload) : QVariantMap{});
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
        EXPECT_EQ(routed_[0].value(QStringLiteral("t")).toInt(), 3);
        EXPECT_EQ(routed_[0].value(QStringLiteral("id")).toString(), QStringLiteral("77"));
      }
      EXPECT_TRUE(delegate_->pushUserInfo().isEmpty());
      delegate_->passcodeEntered();
      advance(1);
      EXPECT_EQ(static_cast<int>(routed_.size()), c.withPayload ? 1 : 0);
    } else if (c.withPayload && !routed_.empty()) {
      EXPECT_EQ(routed_[0].value(QStringLiteral("id")).toString(), QStringLiteral("77"));
    }
  }
}

TEST_F(KRAppDelegateTest, LeavingTheForegroundLocksOnceAndTheRightPasscodeHandsOnTheWaitingPayload) {
  launchUnlocked();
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

  // A push under the lock waits; unlocking posts it with the dismissal, and the message centre routes it, once.
  app.receiveRemoteNotification({{QStringLiteral("payload"), QStringLiteral("{\"t\":3,\"id\":\"9\"}")}});
  EXPECT_TRUE(routed_.empty());
  EXPECT_EQ(delegate_->pushUserInfo().value(QStringLiteral("id")).toString(), QStringLiteral("9"));
  QList<QVariantMap> dismissed;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRPasscodeDismissNotification, [&dismissed](const fnd::Notification& note) { dismissed << note.userInfo(); });
  delegate_->passcodeEntered();
  advance(1);
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
  EXPECT_EQ(root()->presentedViewController(), nullptr);
  ASSERT_EQ(dismissed.size(), 1);
  EXPECT_EQ(dismissed[0].value(QStringLiteral("t")).toInt(), 3);
  EXPECT_TRUE(delegate_->pushUserInfo().isEmpty());
  ASSERT_EQ(routed_.size(), 1u);
  EXPECT_EQ(routed_[0].value(QStringLiteral("id")).toString(), QStringLiteral("9"));
}

TEST_F(KRAppDelegateTest, OnlyAPayloadTheLockHeldBackWaitsAndSignOutForgetsIt) {
  launchUnlocked();
  ASSERT_TRUE(mainIsRoot());
  auto& app = *fnd::Application::sharedApplication();
  QList<QVariantMap> dismissed;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRPasscodeDismissNotification, [&dismissed](const fnd::Notification& note) { dismissed << note.userInfo(); });

  // Seen while the application was open: routed once, and a later unlock does not bring it back.
  app.receiveRemoteNotification({{QStringLiteral("payload"), QStringLiteral(R"({"t":3,"id":"5"})")}});
  ASSERT_EQ(routed_.size(), 1u);
  EXPECT_TRUE(delegate_->pushUserInfo().isEmpty());
  app.resignActive();
  app.becomeActive();
  advance(1);
  ASSERT_NE(root()->presentedViewController(), nullptr);
  delegate_->passcodeEntered();
  advance(1);
  EXPECT_EQ(root()->presentedViewController(), nullptr);
  EXPECT_EQ(routed_.size(), 1u);
  ASSERT_EQ(dismissed.size(), 1);
  EXPECT_TRUE(dismissed[0].isEmpty());

  // One that waits behind the lock is forgotten by the sign-out: the next account is not routed it.
  app.resignActive();
  advance(1);
  app.receiveRemoteNotification({{QStringLiteral("payload"), QStringLiteral(R"({"t":3,"id":"6"})")}});
  EXPECT_EQ(routed_.size(), 1u);
  ASSERT_EQ(delegate_->pushUserInfo().value(QStringLiteral("id")).toString(), QStringLiteral("6"));
  delegate_->passcodeCancelled(5);
  EXPECT_TRUE(waitUntil([this] { return startIsRoot(); }, 60));
  EXPECT_TRUE(delegate_->pushUserInfo().isEmpty());
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
  EXPECT_EQ(routed_.size(), 1u);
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
  // A comment arriving on the way out counts on the feed's tab (without its note it opens nothing), so the icon
  // has something to show.
  app.resignActive();
  delegate_->handleRemoteNotification({{QStringLiteral("t"), 2}, {QStringLiteral("id"), 7}});
  const auto centre = KRMessageCenter::shareCenter();
  ASSERT_EQ(centre->messageCount(), 1);
  const auto reminders = [&app] {
    int count = 0;
    for (const auto& n : app.scheduledLocalNotifications()) {
      count += n.userInfo.value(KRMessageCenter::kLocalKey) == KRMessageCenter::kLocalNoticeName ? 1 : 0;
    }
    return count;
  };
  app.cancelAllLocalNotifications();

  app.enterBackground();
  EXPECT_EQ(app.applicationIconBadgeNumber(), 1);
  // The five-day reminder is scheduled afresh.
  EXPECT_EQ(reminders(), 1);
  // No passcode: no lock on the way out.
  EXPECT_EQ(root()->presentedViewController(), nullptr);

  const QString mark = markPushReports();
  const int socialBefore = clients::SocialClient::shared().becameActiveCount();
  app.becomeActive();
  // The sharing client hears it too.
  EXPECT_EQ(clients::SocialClient::shared().becameActiveCount(), socialBefore + 1);
  EXPECT_TRUE(runUntil([&] { return pushReports(mark) > 0; }, 30));
  EXPECT_EQ(pushReports(mark), 1);
  EXPECT_EQ(clients::IMClient::sharedClient()->lastApplicationEvent(), clients::IMApplicationEvent::DidBecomeActive);
  const decltype(refreshes) expected{{kKRRefreshFeedNotification, 8}, {kKRRefreshMemoryNotification, 13}};
  EXPECT_EQ(refreshes, expected);

  app.cancelAllLocalNotifications();
  app.terminate();
  EXPECT_EQ(reminders(), 1);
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
  const auto push = KRPushManager::shareInstance();
  captureConsole();
  app.deliverDeviceToken(QByteArray::fromHex("0a1b2c3d"));
  EXPECT_EQ(push->deviceToken(), QStringLiteral("0a1b2c3d"));
  EXPECT_TRUE(consoleLines().contains(QStringLiteral("deviceToken:0a1b2c3d")));
  app.failRemoteNotificationRegistration(fnd::Error{QStringLiteral("test"), 1, {}});
  EXPECT_EQ(push->deviceToken(), QString());
  // The chat client hears the token and its loss too.
  EXPECT_EQ(clients::IMClient::sharedClient()->deviceToken(), QString());

  fnd::LocalNotification reminder;
  reminder.userInfo = {{QStringLiteral("t"), 3}, {QStringLiteral("kind"), QStringLiteral("date")}};
  app.receiveLocalNotification(reminder);
  delegate_->pushManagerDidRecevied(std::nullopt);
  delegate_->pushManagerDidRecevied(
      QVariantMap{{QStringLiteral("t"), 3}, {QStringLiteral("kind"), QStringLiteral("push")}});
  // A payload text that is not JSON routes nothing.
  app.receiveRemoteNotification({{QStringLiteral("payload"), QStringLiteral("{not json")}});
  ASSERT_EQ(routed_.size(), 2u);
  EXPECT_EQ(routed_[0].value(QStringLiteral("kind")), QStringLiteral("date"));
  EXPECT_EQ(routed_[1].value(QStringLiteral("kind")), QStringLiteral("push"));
  // Routed at once, so nothing is kept for a later unlock.
  EXPECT_TRUE(delegate_->pushUserInfo().isEmpty());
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
  EXPECT_TRUE(waitUntil([this] { return startIsRoot(); }, 60));
  EXPECT_TRUE(KRUserInfo::shareInfo()->passcode().isEmpty());
  EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
  EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedOut);
}

TEST_F(KRAppDelegateTest, TheUnlockScreensLogOutClearsThePasscodeOnTheServiceBeforeTheAccountGoes) {
  struct Case {
    const char* name;
    standin::Fault fault;
    int settingsWrites;  // the clear, tried until the service takes it
  };
  // A slow answer to the settings would let an unchained sign-out revoke the token first, so the settings
  // would be refused; a refused settings write is tried again before the sign-out goes.
  const auto onWrite = [](standin::Fault fault) {
    fault.method = QStringLiteral("PUT");
    return fault;
  };
  const Case cases[] = {
      {"the settings answer slowly", onWrite(standin::Fault::delay(QStringLiteral("/api/v2/user/"), 0.5)), 1},
      {"the settings are refused once", onWrite(standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500)),
       2},
      // The start page shows while the sign-out is still on its way.
      {"the sign-out answers slowly", standin::Fault::delay(QStringLiteral("/api/v2/account/signout/"), 1.5), 1},
  };
  static int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const auto couple =
        standin_->seedCouple(QStringLiteral("lock%1@korrin.test").arg(++serial), standin_test::md5("pw"));
    const QString locked = QStringLiteral(R"({"passcode":"1234"})");
    standin_->database().change("UPDATE users SET settings = ? WHERE id = ?", {locked, couple.maleId});
    const auto tokens = standin_->issueTokens(couple.maleId);
    const auto info = KRUserInfo::shareInfo();
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    info->setMe(std::make_shared<KRRestUser>(
        QJsonObject{{QStringLiteral("id"), couple.maleId}, {QStringLiteral("gender"), 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), couple.femaleId}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{QStringLiteral("id"), couple.loversId}}));
    info->setUser_settings(locked);
    info->setPasscode(QStringLiteral("1234"));
    ASSERT_TRUE(info->archiveToDisk());
    launch();
    ASSERT_TRUE(lockIsRoot());
    standin_->service().clearCalls();
    standin_->service().injectFault(c.fault);

    delegate_->passcodeCancelled(5);
    const auto signOutAsked = [this] {
      for (const auto& call : standin_->service().calls()) {
        if (call.path.endsWith(QLatin1String("/signout/"))) return true;
      }
      return false;
    };
    ASSERT_TRUE(waitUntil(signOutAsked, 60));
    EXPECT_TRUE(waitUntil([this] { return startIsRoot(); }, 60));
    QStringList asked;
    for (const auto& call : standin_->service().calls()) {
      if (call.path.endsWith(QLatin1String("/settings/")) || call.path.endsWith(QLatin1String("/signout/"))) {
        asked << call.method + QLatin1Char(' ') + call.path;
      }
    }
    QStringList expected;
    for (int i = 0; i < c.settingsWrites; ++i) expected << QStringLiteral("PUT /api/v2/user/%1/settings/").arg(couple.maleId);
    expected << QStringLiteral("POST /api/v2/account/signout/");
    EXPECT_EQ(asked, expected);
    const auto row = standin_->database().queryOne("SELECT settings FROM users WHERE id = ?", {couple.maleId});
    ASSERT_TRUE(row);
    const auto stored = QJsonDocument::fromJson(row->value(QStringLiteral("settings")).toString().toUtf8()).object();
    EXPECT_EQ(stored.value(QStringLiteral("passcode")).toString(), QString());
    EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
    EXPECT_TRUE(waitUntil([] { return !KRPendingSignOut::isPending(); }, 60));
    standin_->service().clearFaults();
  }
}

QStringList gWarnings;
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) gWarnings << message;
}

TEST_F(KRAppDelegateTest, AFirstRefreshWithoutCloudSettingsSendsThePhonesWithoutReadingNothingAsJSON) {
  // The service has no settings for this couple yet: the refresh at becoming active sends the phone's.
  const auto couple = standin_->seedCouple(QStringLiteral("fresh@korrin.test"), standin_test::md5("pw"));
  const auto tokens = standin_->issueTokens(couple.maleId);
  const auto info = KRUserInfo::shareInfo();
  info->setAccess_token(tokens.accessToken);
  info->setRefresh_token(tokens.refreshToken);
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), couple.maleId}, {QStringLiteral("gender"), 1}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), couple.femaleId}}));
  info->setLover(std::make_shared<KRRestLover>(QJsonObject{{QStringLiteral("id"), couple.loversId}}));
  ASSERT_TRUE(info->archiveToDisk());
  gWarnings.clear();
  const auto previous = qInstallMessageHandler(recordWarning);
  launch();
  const auto settingsSent = [this] {
    for (const auto& call : standin_->service().calls()) {
      if (call.method == QLatin1String("PUT") && call.path.endsWith(QLatin1String("/settings/"))) return true;
    }
    return false;
  };
  const bool sent = waitUntil(settingsSent, 60);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(sent);
  for (const auto& line : gWarnings) EXPECT_FALSE(line.contains(QStringLiteral("JSON not read"))) << line.toStdString();
}

TEST_F(KRAppDelegateTest, TheCouplesCommunityUserIsRestoredAtLaunchAndClearedWithTheAccount) {
  archiveAccount();
  const auto account = KRUserInfo::shareInfo();
  const auto community = OMUserInfo::shareInfo();
  ASSERT_TRUE(community->takeUser(std::make_shared<OMRestUser>(
      QJsonObject{{"id", 42}, {"gender", account->gender()}, {"tarno_lover_id", account->lover()->id()}})));
  ASSERT_TRUE(community->archiveToDisk());
  community->setUser(nullptr);

  launch();
  ASSERT_NE(community->user(), nullptr);
  EXPECT_EQ(fnd::integerValueOf(community->user()->id()), 42);

  KRAppDelegate::switchToStart();
  advance(1);
  ASSERT_TRUE(startIsRoot());
  EXPECT_EQ(community->user(), nullptr);
  QFile::remove(OMUserInfo::archivePath());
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
