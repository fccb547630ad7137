/*
 * Checks how the application object leads its delegate and the notification centre through launch,
 * activation, background and termination, and how it records calls to system services. Delegates
 * and observers write short words into one shared log, so the tests compare the order of events
 * and not just their presence. Work given to afterFirstFrame() is held while a launch waits for
 * its frame; the tests release it by frameShown() and a drain of the main queue, by letting the
 * real-time wait run out, or by terminate().
 */
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SystemSound.h"
#include "tests/support/TestCase.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

using fnd::Application;
using fnd::ApplicationState;

// Records delegate calls and, through the centre, the notifications, in one sequence.
class RecordingDelegate final : public fnd::ApplicationDelegate {
 public:
  // Keeps a reference to the list, so the list must outlive the delegate.
  explicit RecordingDelegate(QStringList& log) : log_(log) {}
  bool didFinishLaunchingWithOptions(Application&, const QVariantMap& options) override {
    // The notification sits as a map inside the options. Without one, the chain of empty values
    // ends in an empty id and the entry is just "launch:".
    log_ << "launch:" + options.value(Application::kLaunchOptionsRemoteNotificationKey).toMap().value("id").toString();
    return true;
  }
  void applicationWillResignActive(Application&) override { log_ << "resign"; }
  void applicationDidEnterBackground(Application&) override { log_ << "background"; }
  void applicationWillEnterForeground(Application&) override { log_ << "foreground"; }
  void applicationDidBecomeActive(Application&) override { log_ << "active"; }
  void applicationWillTerminate(Application&) override { log_ << "terminate"; }
  void applicationSignificantTimeChange(Application&) override { log_ << "time"; }
  void didReceiveRemoteNotification(Application&, const QVariantMap& info) override {
    log_ << "push:" + info.value("id").toString();
  }
  bool openURL(Application&, const QUrl& url, const QString& source, const QVariant&) override {
    log_ << "url:" + url.host() + ":" + source;
    return url.scheme() == "korrin";
  }

 private:
  QStringList& log_;
};

class ApplicationTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    for (const auto& name : {Application::kWillResignActiveNotification, Application::kDidEnterBackgroundNotification,
                             Application::kWillEnterForegroundNotification, Application::kDidBecomeActiveNotification,
                             Application::kWillTerminateNotification, Application::kSignificantTimeChangeNotification,
                             Application::kDidFinishLaunchingNotification}) {
      // Drops the first 13 and the last 12 characters of the name, which leaves words such as
      // DidFinishLaunching. The expected lists rest on these two lengths. The "N:" prefix sets
      // notifications apart from the delegate's lower-case words.
      fnd::NotificationCenter::defaultCenter().addObserver(
          name, [this](const fnd::Notification& n) { log << "N:" + n.name().mid(13).chopped(12); });
    }
  }
  QStringList log;
  std::shared_ptr<Application> app = Application::sharedApplication();
};

TEST_F(ApplicationTest, LifeCycleCallsTheDelegateThenPostsAndTracksTheState) {
  app->launch(std::make_shared<RecordingDelegate>(log),
              {{Application::kLaunchOptionsRemoteNotificationKey, QVariantMap{{"id", "7"}}}});
  // At each step the delegate is called before the notification is posted, and a launch goes on to
  // activation without a further call.
  EXPECT_EQ(log, (QStringList{"launch:7", "N:DidFinishLaunching", "active", "N:DidBecomeActive"}));
  EXPECT_EQ(app->applicationState(), ApplicationState::Active);
  EXPECT_TRUE(app->launchOptions().contains(Application::kLaunchOptionsRemoteNotificationKey));

  log.clear();
  app->enterBackground();  // resigns first
  EXPECT_EQ(log, (QStringList{"resign", "N:WillResignActive", "background", "N:DidEnterBackground"}));
  EXPECT_EQ(app->applicationState(), ApplicationState::Background);

  log.clear();
  app->enterBackground();  // already there: nothing
  // Resigning from the background changes nothing either, since the application is no longer
  // active.
  app->resignActive();
  EXPECT_TRUE(log.isEmpty());

  app->becomeActive();  // from the background: foreground first
  EXPECT_EQ(log, (QStringList{"foreground", "N:WillEnterForeground", "active", "N:DidBecomeActive"}));

  log.clear();
  app->significantTimeChange();
  app->receiveRemoteNotification({{"id", "9"}});
  app->terminate();
  // The push reaches the delegate, but none of the observed notifications is posted for it.
  EXPECT_EQ(log, (QStringList{"time", "N:SignificantTimeChange", "push:9", "terminate", "N:WillTerminate"}));
}

// Keeps one piece of work for the first frame at launch and one at each activation.
class DeferringDelegate final : public fnd::ApplicationDelegate {
 public:
  explicit DeferringDelegate(QStringList& log) : log_(log) {}
  bool didFinishLaunchingWithOptions(Application& app, const QVariantMap&) override {
    // The kept work holds this, so the delegate must still be alive when the work runs; the tests
    // hold their own shared pointer to it for that time.
    app.afterFirstFrame([this] { log_ << "services"; });
    return true;
  }
  void applicationDidBecomeActive(Application& app) override {
    log_ << "active";
    app.afterFirstFrame([this] { log_ << "refresh"; });
  }

 private:
  QStringList& log_;
};

TEST_F(ApplicationTest, WorkKeptForTheFirstFrameRunsOnTheTurnAfterItInOrder) {
  // No launch waits for a frame: at once.
  app->afterFirstFrame([this] { log << "now"; });
  EXPECT_EQ(log, QStringList{"now"});
  log.clear();
  const auto delegate = std::make_shared<DeferringDelegate>(log);
  app->launch(delegate);
  drainMainQueue();
  // The filter keeps the delegate's lower-case words and drops the "N:" entries. Draining the
  // queue did not release the work: it waits for the frame, not merely for the next turn.
  EXPECT_EQ(log.filter(QRegularExpression("^[a-z]")), QStringList{"active"});
  app->frameShown();
  // Not inside the drawing of the frame.
  EXPECT_EQ(log.filter(QRegularExpression("^[a-z]")), QStringList{"active"});
  drainMainQueue();
  // "services" was handed over during launch and "refresh" at the activation that followed, and
  // they run in that order.
  EXPECT_EQ(log.filter(QRegularExpression("^[a-z]")), (QStringList{"active", "services", "refresh"}));
  EXPECT_FALSE(app->awaitsFirstFrame());

  // Once the frame was shown, an activation's work runs at once; later frames release nothing.
  log.clear();
  app->resignActive();
  app->becomeActive();
  app->frameShown();
  EXPECT_EQ(log.filter(QRegularExpression("^[a-z]")), (QStringList{"active", "refresh"}));
  // Zero means that the second frameShown() queued nothing.
  EXPECT_EQ(drainMainQueue(), 0);
}

TEST_F(ApplicationTest, WithoutAFrameTheKeptWorkRunsAfterTheWaitAndAResetDropsIt) {
  const auto delegate = std::make_shared<DeferringDelegate>(log);
  app->launch(delegate);
  // The screen's wait is in real time: the program's clock moving does not end it.
  advance(Application::kFirstFrameWaitSeconds + 1);
  EXPECT_FALSE(log.contains("services"));
  // Waits for "refresh" because it was handed over last; once it is logged, "services" must be
  // there too. The five extra seconds are an upper limit for a slow machine.
  EXPECT_TRUE(runUntil([this] { return log.contains("refresh"); }, Application::kFirstFrameWaitSeconds + 5));
  EXPECT_EQ(log.filter(QRegularExpression("^[a-z]")), (QStringList{"active", "services", "refresh"}));

  // A new launch waits for its own first frame; what a reset dropped never runs, and the earlier launch's wait
  // does not end the later one's.
  log.clear();
  app->launch(delegate);
  EXPECT_TRUE(app->awaitsFirstFrame());
  app->resetForTests();
  // The condition is never true, so this just lets the whole wait pass, and a little more. Work
  // that survived the reset would show up in the log by then.
  runUntil([] { return false; }, Application::kFirstFrameWaitSeconds + 0.3);
  EXPECT_EQ(log.filter(QRegularExpression("^[a-z]")), QStringList{"active"});

  // A program that ends before its first frame still runs it.
  log.clear();
  app->launch(delegate);
  app->terminate();
  drainMainQueue();
  // No "terminate" appears because this delegate does not override that call; the kept work ran
  // although no frame was shown.
  EXPECT_EQ(log.filter(QRegularExpression("^[a-z]")), (QStringList{"active", "services", "refresh"}));
}

TEST_F(ApplicationTest, UrlsAreAnsweredFromInstalledSchemesAndRecorded) {
  EXPECT_TRUE(app->canOpenURL(QUrl("https://example.com")));
  EXPECT_FALSE(app->canOpenURL(QUrl("sinaweibo://share")));
  // Added in mixed case and found by a lower-case URL, so installed schemes are matched without
  // regard to case.
  app->addInstalledScheme("SinaWeibo");
  EXPECT_TRUE(app->canOpenURL(QUrl("sinaweibo://share")));
  EXPECT_TRUE(app->openURL(QUrl("tel:10086")));
  app->setInstalledSchemes({});
  EXPECT_FALSE(app->openURL(QUrl("mailto:a@b.c")));
  // An attempt that fails is recorded as well: the mailto URL was refused and is still in the
  // list.
  EXPECT_EQ(app->openedURLs(), (QList<QUrl>{QUrl("tel:10086"), QUrl("mailto:a@b.c")}));
  // Counts the three canOpenURL() calls above; the two openURL() calls add nothing to this list.
  EXPECT_EQ(app->canOpenURLQueries().size(), 3);

  EXPECT_FALSE(app->handleOpenURL(QUrl("korrin://create")));  // no delegate yet
  app->launch(std::make_shared<RecordingDelegate>(log));
  EXPECT_TRUE(app->handleOpenURL(QUrl("korrin://create?text=hi"), "com.other"));
  EXPECT_TRUE(log.contains("url:create:com.other"));
}

TEST_F(ApplicationTest, LocalNotificationsScheduleListAndCancel) {
  fnd::LocalNotification birthday;
  birthday.fireDate = fnd::Date(korrintest::kFixedNow + 3600);
  birthday.timeZone = "Asia/Shanghai";
  birthday.alertBody = "birthday";
  birthday.applicationIconBadgeNumber = 1;
  birthday.userInfo = {{"kind", "birthday"}, {"id", 3}};
  // The copies differ in what the cancelling below looks at: ids 3, 4 and 5, where 4 and 5 share
  // the kind "anniversary".
  auto anniversary = birthday;
  anniversary.alertBody = "anniversary";
  anniversary.userInfo = {{"kind", "anniversary"}, {"id", 4}};
  auto other = anniversary;
  other.userInfo["id"] = 5;

  app->scheduleLocalNotification(birthday);
  app->scheduleLocalNotification(anniversary);
  app->scheduleLocalNotification(other);
  ASSERT_EQ(app->scheduledLocalNotifications().size(), 3);

  // The map given is matched as a part of userInfo: naming just the kind removes both ids 4 and 5
  // and leaves the birthday.
  app->cancelLocalNotificationsWithUserInfo({{"kind", "anniversary"}});
  EXPECT_EQ(app->scheduledLocalNotifications(), QList<fnd::LocalNotification>{birthday});
  app->scheduleLocalNotification(other);
  // Removes the given notification and leaves the other one, which was scheduled again a line
  // earlier.
  app->cancelLocalNotification(birthday);
  EXPECT_EQ(app->scheduledLocalNotifications(), QList<fnd::LocalNotification>{other});
  app->cancelAllLocalNotifications();
  EXPECT_TRUE(app->scheduledLocalNotifications().isEmpty());
}

TEST_F(ApplicationTest, SystemServicesAreRecorded) {
  app->registerForRemoteNotificationTypes(fnd::RemoteNotificationTypeBadge | fnd::RemoteNotificationTypeSound |
                                          fnd::RemoteNotificationTypeAlert);
  // The types are bits joined into one number, and a registration is logged as that one number.
  EXPECT_EQ(app->remoteNotificationRegistrations(), QList<int>{7});
  app->setApplicationIconBadgeNumber(12);
  EXPECT_EQ(app->applicationIconBadgeNumber(), 12);
  app->setIdleTimerDisabled(true);
  app->setIdleTimerDisabled(false);
  // Changes are kept in order, so switching the timer off and on again can be told from doing
  // nothing.
  EXPECT_EQ(app->idleTimerChanges(), (QList<bool>{true, false}));
  fnd::SystemSound::vibrate();
  fnd::SystemSound::playSystemSound(1007);
  // A vibration goes into the same list as the sounds, under the number 4095.
  EXPECT_EQ(fnd::SystemSound::playedSounds(), (QList<int>{4095, 1007}));
}

}  // namespace
