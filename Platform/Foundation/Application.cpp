/*
 * Keeps the program's life-cycle state, delegate and recorded system requests behind one mutex,
 * and drives start-up, activation and the end of the program. A launch moves the state to
 * inactive, calls the delegate, arms a midnight timer and activates; work handed over meanwhile
 * waits in a list until a frame is reported or a fallback timer gives up. Life-cycle events go
 * through one transition routine that stores the state, calls the delegate and then posts a
 * notification. The mutex is not recursive, so delegate calls and deferred work run with it
 * released and may call back into the object.
 */
#include "Platform/Foundation/Application.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/IcuCache.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Once.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/TimeZone.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace fnd {

namespace {
// The run loop keeps the timer; this only lets it be replaced.
std::weak_ptr<Timer>& midnightTimer() {
  static std::weak_ptr<Timer> timer;
  return timer;
}

// A phone tells its applications when a new day begins: a significant time change at each local midnight.
void armMidnight() {
  auto& timer = midnightTimer();
  // A second launch in the same process would otherwise leave two timers, and each midnight would
  // be announced twice.
  if (const auto old = timer.lock()) {
    old->invalidate();
  }
  const Calendar calendar = Calendar::current();
  const Date now = Date::now();
  // Moves a day ahead first, then back to that day's start: 15:00 on the 3rd becomes 15:00 on the
  // 4th, then 00:00 on the 4th. Taking the start of today would give a moment already past.
  const Date next = calendar.startOfDay(calendar.dateByAddingDays(now, 1));
  // One shot rather than repeating: the wait is measured afresh each time, so 23:30 on an ordinary
  // night gives 1800 seconds and the next arming gives about a day.
  timer = Timer::scheduledTimer(next.timeIntervalSince1970() - now.timeIntervalSince1970(), false, [](Timer&) {
    Application::sharedApplication()->significantTimeChange();
    armMidnight();
  });
}
// The first screens read and write dates; ICU's data for the device's zone and locale loads meanwhile on a work
// thread, once a process.
void loadDateData() {
  // Later launches in the same process pass through here without queueing the load again.
  static Once once;
  once.call([] {
    // The device's zone is itself found through ICU's data, so it is asked for there too.
    DispatchQueue::globalQueue()->async(
        [] { icucache::loadData(TimeZone::current().identifier(), Locale::current().identifier()); });
  });
}
}  // namespace

std::shared_ptr<Application> Application::sharedApplication() {
  static const auto application = std::make_shared<Application>();
  return application;
}

int Application::run(std::shared_ptr<ApplicationDelegate> delegate, const QVariantMap& launchOptions) {
  launch(std::move(delegate), launchOptions);
  // Work queued before the application object existed had nobody to wake the loop for it.
  RunLoop::main().post([] {});
  // Without a Qt application object there is no loop to turn, so the run goes straight on to
  // termination with code 0.
  const int code = QCoreApplication::instance() != nullptr ? QCoreApplication::exec() : 0;
  terminate();
  return code;
}

// The result is the delegate's own answer, or true without a delegate. A false answer stops
// nothing here: the notification, the midnight timer and the activation follow all the same.
bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate, const QVariantMap& launchOptions) {
  loadDateData();
  {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
    launchOptions_ = launchOptions;
    // Starting from inactive is what lets becomeActive() below take effect; from active it would
    // return without telling the delegate.
    state_ = ApplicationState::Inactive;
  }
  forgetFirstFrame();
  std::uint64_t launchNumber = 0;
  {
    std::lock_guard lock(mutex_);
    // Set before the delegate is called, so that work it passes to afterFirstFrame() while
    // launching is kept rather than run at once.
    awaitingFirstFrame_ = true;
    launchNumber = ++launches_;
  }
  bool ok = true;
  if (delegate) {
    ok = delegate->didFinishLaunchingWithOptions(*this, launchOptions);
  }
  NotificationCenter::defaultCenter().post(Notification(kDidFinishLaunchingNotification, {}, launchOptions));
  armMidnight();
  becomeActive();
  // The screen's wait, in real time whatever clock the program runs on.
  if (auto* qtApp = QCoreApplication::instance()) {
    // 0.5 s becomes 500 ms. The launch number is captured because this timer is not cancelled by a
    // relaunch: a first launch holds 2, a second directly after it makes the count 4, and the
    // first timer then finds a mismatch and does nothing.
    QTimer::singleShot(static_cast<int>(kFirstFrameWaitSeconds * 1000), qtApp, [launchNumber] {
      const auto app = sharedApplication();
      if (app->launchNumber() == launchNumber) app->frameShown();
    });
  } else {
    // With no Qt application there is nothing to time the wait, so the frame counts as shown now
    // and the kept work is posted to the main loop.
    frameShown();
  }
  return ok;
}

void Application::afterFirstFrame(std::function<void()> work) {
  if (!work) {
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Behind the work that waited for the frame and has not run yet.
    if (awaitingFirstFrame_ || !afterFirstFrame_.empty()) {
      afterFirstFrame_.push_back(std::move(work));
      return;
    }
  }
  // Reached with the lock released, since the work may itself call this object.
  work();
}

void Application::frameShown() {
  {
    std::lock_guard lock(mutex_);
    // Tests and clears the flag in one locked step, so the work is posted once per launch,
    // whichever comes first: a drawn frame, the fallback timer or termination.
    if (!std::exchange(awaitingFirstFrame_, false)) {
      return;
    }
  }
  // Not inside the drawing: the frame reaches the screen first.
  RunLoop::main().post([] { sharedApplication()->runAfterFirstFrameWork(); });
}

bool Application::awaitsFirstFrame() const {
  std::lock_guard lock(mutex_);
  return awaitingFirstFrame_;
}

// Ends the wait of an earlier launch: its kept work is discarded without running, and the raised
// count makes its fallback timer stale. The discarded functions are destroyed after the lock is
// released, because what they captured may call back here as it goes.
void Application::forgetFirstFrame() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    awaitingFirstFrame_ = false;
    ++launches_;
    dropped.swap(afterFirstFrame_);
  }
}

std::uint64_t Application::launchNumber() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

void Application::runAfterFirstFrameWork() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole list leaves it empty, so work that one of these functions hands to
    // afterFirstFrame() runs immediately, ahead of the remaining ones, unless a new launch is
    // waiting by then.
    due.swap(afterFirstFrame_);
  }
  for (auto& work : due) {
    work();
  }
}

std::shared_ptr<ApplicationDelegate> Application::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void Application::releaseDelegate() {
  std::shared_ptr<ApplicationDelegate> dropped;
  {
    std::lock_guard lock(mutex_);
    // Leaves the member null, so later events find no delegate and skip the call.
    dropped = std::move(delegate_);
  }
  // Destroyed here, outside the lock: its screens' destructors may ask this object.
}

QVariantMap Application::launchOptions() const {
  std::lock_guard lock(mutex_);
  return launchOptions_;
}

ApplicationState Application::applicationState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// The state is stored first, so a delegate or observer that asks sees the new one. The local copy
// of the pointer keeps the delegate alive through the call even if it is released meanwhile.
void Application::transition(ApplicationState to, void (ApplicationDelegate::*call)(Application&),
                             const QString& notification) {
  std::shared_ptr<ApplicationDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    state_ = to;
    delegate = delegate_;
  }
  if (delegate) {
    ((*delegate).*call)(*this);
  }
  NotificationCenter::defaultCenter().postNotificationName(notification);
}

void Application::resignActive() {
  if (applicationState() != ApplicationState::Active) {
    return;
  }
  transition(ApplicationState::Inactive, &ApplicationDelegate::applicationWillResignActive,
             kWillResignActiveNotification);
}

void Application::enterBackground() {
  resignActive();
  // Read again after resigning: from active the state is now inactive and the move goes on, while
  // a program already in the background stops here and the delegate is not told twice.
  if (applicationState() != ApplicationState::Inactive) {
    return;
  }
  transition(ApplicationState::Background, &ApplicationDelegate::applicationDidEnterBackground,
             kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (applicationState() != ApplicationState::Background) {
    return;
  }
  transition(ApplicationState::Inactive, &ApplicationDelegate::applicationWillEnterForeground,
             kWillEnterForegroundNotification);
}

void Application::becomeActive() {
  // Does nothing unless in the background. From there the delegate hears of the foreground first
  // and of activation second, passing through inactive; during a launch only activation follows.
  enterForeground();
  if (applicationState() != ApplicationState::Inactive) {
    return;
  }
  transition(ApplicationState::Active, &ApplicationDelegate::applicationDidBecomeActive, kDidBecomeActiveNotification);
}

void Application::terminate() {
  // The state stays what it was; terminating is the last thing the program does.
  transition(applicationState(), &ApplicationDelegate::applicationWillTerminate, kWillTerminateNotification);
  // A program that ends before its first frame still runs what waited for it (its requests end as any do then).
  frameShown();
}

void Application::significantTimeChange() {
  // Passes the current state back in, so only the delegate call and the notification take place.
  transition(applicationState(), &ApplicationDelegate::applicationSignificantTimeChange,
             kSignificantTimeChangeNotification);
}

void Application::registerForRemoteNotificationTypes(int types) {
  std::lock_guard lock(mutex_);
  // Keeps each request as its bit sum, such as 7 for badge, sound and alert (1 + 2 + 4). No token
  // follows by itself; deliverDeviceToken() or the failure call brings the answer.
  remoteRegistrations_.append(types);
}

QList<int> Application::remoteNotificationRegistrations() const {
  std::lock_guard lock(mutex_);
  return remoteRegistrations_;
}

void Application::deliverDeviceToken(const QByteArray& token) {
  // delegate() copies the pointer under the lock and releases it, so the call runs unlocked.
  // Without a delegate the token is dropped, not kept for a later one.
  if (const auto d = delegate()) {
    d->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
  }
}

void Application::failRemoteNotificationRegistration(const Error& error) {
  if (const auto d = delegate()) {
    d->didFailToRegisterForRemoteNotificationsWithError(*this, error);
  }
}

void Application::receiveRemoteNotification(const QVariantMap& userInfo) {
  if (const auto d = delegate()) {
    d->didReceiveRemoteNotification(*this, userInfo);
  }
}

int Application::applicationIconBadgeNumber() const {
  std::lock_guard lock(mutex_);
  return badge_;
}

void Application::setApplicationIconBadgeNumber(int number) {
  std::lock_guard lock(mutex_);
  badge_ = number;
}

void Application::scheduleLocalNotification(const LocalNotification& notification) {
  std::lock_guard lock(mutex_);
  // Only stored: no timer is started here, and a reminder reaches the delegate through
  // receiveLocalNotification().
  localNotifications_.append(notification);
}

QList<LocalNotification> Application::scheduledLocalNotifications() const {
  std::lock_guard lock(mutex_);
  return localNotifications_;
}

void Application::cancelLocalNotification(const LocalNotification& notification) {
  std::lock_guard lock(mutex_);
  // Removes every equal entry, so a reminder scheduled twice is gone after one call.
  localNotifications_.removeAll(notification);
}

// A reminder goes when it holds all the given pairs, whatever else it carries: {id: 7} removes
// {id: 7, kind: a} and keeps {id: 8}. An empty map matches every reminder and so clears the list.
void Application::cancelLocalNotificationsWithUserInfo(const QVariantMap& userInfo) {
  std::lock_guard lock(mutex_);
  localNotifications_.removeIf([&](const LocalNotification& n) {
    for (auto it = userInfo.begin(); it != userInfo.end(); ++it) {
      if (!n.userInfo.contains(it.key()) || n.userInfo.value(it.key()) != it.value()) {
        return false;
      }
    }
    return true;
  });
}

void Application::cancelAllLocalNotifications() {
  std::lock_guard lock(mutex_);
  localNotifications_.clear();
}

void Application::receiveLocalNotification(const LocalNotification& notification) {
  if (const auto d = delegate()) {
    d->didReceiveLocalNotification(*this, notification);
  }
}

// This desktop phone has no app store: store links are refused as on a phone without one.
QSet<QString> Application::defaultInstalledSchemes() {
  return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("tel"),
          QStringLiteral("app-settings")};
}

bool Application::canOpenURL(const QUrl& url) {
  std::lock_guard lock(mutex_);
  // Recorded before the answer is known, so refused addresses appear among the queries too.
  canOpenQueries_.append(url);
  return installedSchemes_.contains(url.scheme().toLower());
}

// Opens nothing itself: the address is recorded, even when refused, and the result says whether
// its scheme is installed.
bool Application::openURL(const QUrl& url) {
  std::lock_guard lock(mutex_);
  opened_.append(url);
  return installedSchemes_.contains(url.scheme().toLower());
}

QList<QUrl> Application::openedURLs() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

QList<QUrl> Application::canOpenURLQueries() const {
  std::lock_guard lock(mutex_);
  return canOpenQueries_;
}

void Application::setInstalledSchemes(const QSet<QString>& schemes) {
  std::lock_guard lock(mutex_);
  installedSchemes_.clear();
  for (const auto& s : schemes) {
    // Stored in lower case because both URL checks look up the lower-case scheme; an entry kept as
    // "Tel" would not be found.
    installedSchemes_.insert(s.toLower());
  }
}

void Application::addInstalledScheme(const QString& scheme) {
  std::lock_guard lock(mutex_);
  installedSchemes_.insert(scheme.toLower());
}

bool Application::handleOpenURL(const QUrl& url, const QString& sourceApplication, const QVariant& annotation) {
  const auto d = delegate();
  // False without a delegate, otherwise the delegate's own verdict on the address.
  return d && d->openURL(*this, url, sourceApplication, annotation);
}

bool Application::isIdleTimerDisabled() const {
  std::lock_guard lock(mutex_);
  return idleTimerDisabled_;
}

void Application::setIdleTimerDisabled(bool disabled) {
  std::lock_guard lock(mutex_);
  idleTimerDisabled_ = disabled;
  // Appended on every call, even when the value stays the same, so the list shows the calls made
  // and not just the changes.
  idleTimerChanges_.append(disabled);
}

QList<bool> Application::idleTimerChanges() const {
  std::lock_guard lock(mutex_);
  return idleTimerChanges_;
}

void Application::resetForTests() {
  // Called before the lock below, as it takes the same mutex and would deadlock under it.
  forgetFirstFrame();
  // Declared ahead of the lock so that it is destroyed after it: locals go in reverse order, and
  // the old delegate's destructor then finds the mutex free.
  std::shared_ptr<ApplicationDelegate> dropped;
  std::lock_guard lock(mutex_);
  dropped = std::move(delegate_);
  launchOptions_.clear();
  state_ = ApplicationState::Active;
  remoteRegistrations_.clear();
  badge_ = 0;
  localNotifications_.clear();
  opened_.clear();
  canOpenQueries_.clear();
  installedSchemes_ = defaultInstalledSchemes();
  idleTimerDisabled_ = false;
  idleTimerChanges_.clear();
  // Otherwise a timer armed by an earlier launch could still announce midnight to whatever runs
  // after the reset.
  if (const auto timer = midnightTimer().lock()) {
    timer->invalidate();
  }
}

}  // namespace fnd
