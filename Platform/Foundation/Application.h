#pragma once

#include "Platform/Foundation/ApplicationDelegate.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/LocalNotification.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fnd {

enum class ApplicationState { Active, Inactive, Background };

// Remote-notification kinds the application registers for (bits).
enum RemoteNotificationType : int {
  RemoteNotificationTypeNone = 0,
  RemoteNotificationTypeBadge = 1,
  RemoteNotificationTypeSound = 2,
  RemoteNotificationTypeAlert = 4,
};

// The one application object: its delegate, its life-cycle state, and the system services the program asks of
// the phone. Life-cycle changes call the delegate first, then post the matching notification on the default
// centre, on the main thread. Services that have nothing to act on here (URLs opened, remote registration,
// badge, reminders, idle timer) are recorded, so tests and the desktop run can see what was asked.
class Application final {
 public:
  static inline const QString kDidFinishLaunchingNotification =
      QStringLiteral("UIApplicationDidFinishLaunchingNotification");
  static inline const QString kWillResignActiveNotification =
      QStringLiteral("UIApplicationWillResignActiveNotification");
  static inline const QString kDidEnterBackgroundNotification =
      QStringLiteral("UIApplicationDidEnterBackgroundNotification");
  static inline const QString kWillEnterForegroundNotification =
      QStringLiteral("UIApplicationWillEnterForegroundNotification");
  static inline const QString kDidBecomeActiveNotification = QStringLiteral("UIApplicationDidBecomeActiveNotification");
  static inline const QString kWillTerminateNotification = QStringLiteral("UIApplicationWillTerminateNotification");
  static inline const QString kSignificantTimeChangeNotification =
      QStringLiteral("UIApplicationSignificantTimeChangeNotification");

  static inline const QString kLaunchOptionsRemoteNotificationKey =
      QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey");
  static inline const QString kLaunchOptionsURLKey = QStringLiteral("UIApplicationLaunchOptionsURLKey");
  static inline const QString kLaunchOptionsSourceApplicationKey =
      QStringLiteral("UIApplicationLaunchOptionsSourceApplicationKey");
  // Opening this address shows the program's own page of the system settings.
  static inline const QString kOpenSettingsURLString = QStringLiteral("app-settings:");

  [[nodiscard]] static std::shared_ptr<Application> sharedApplication();

  // The application loop: launches with the delegate, turns the main run loop until the program quits, then
  // reports termination. Returns the loop's exit code.
  int run(std::shared_ptr<ApplicationDelegate> delegate, const QVariantMap& launchOptions = {});
  // Start-up without the loop: the delegate's launch call, then activation.
  bool launch(std::shared_ptr<ApplicationDelegate> delegate, const QVariantMap& launchOptions = {});
  [[nodiscard]] std::shared_ptr<ApplicationDelegate> delegate() const;

  // Start-up work the first frame does not need (network calls, files written through): from the start of a launch
  // until its first frame is shown, kept, then run on the main loop's next turn in the order given; at any other
  // time run at once. A program that shows no frame (headless) runs it kFirstFrameWaitSeconds (real time) after its
  // launch, or as it terminates if that comes first.
  // Main thread only.
  static constexpr double kFirstFrameWaitSeconds = 0.5;
  void afterFirstFrame(std::function<void()> work);
  // A window reports each frame it has drawn; only the first after a launch counts.
  void frameShown();
  [[nodiscard]] bool awaitsFirstFrame() const;
  // The program's end, after terminate(): the delegate and the screens it holds go now, while the toolkit under
  // them still stands, not with this object among the statics after main() returns.
  void releaseDelegate();
  [[nodiscard]] QVariantMap launchOptions() const;
  [[nodiscard]] ApplicationState applicationState() const;

  // Life-cycle events, as the system (or a test) drives them. Each is ignored when it does not apply to the
  // current state; entering the background from active resigns first, becoming active from the background
  // enters the foreground first.
  void resignActive();
  void enterBackground();
  void enterForeground();
  void becomeActive();
  void terminate();
  void significantTimeChange();

  // Remote notifications.
  void registerForRemoteNotificationTypes(int types);
  [[nodiscard]] QList<int> remoteNotificationRegistrations() const;
  void deliverDeviceToken(const QByteArray& token);
  void failRemoteNotificationRegistration(const Error& error);
  void receiveRemoteNotification(const QVariantMap& userInfo);

  [[nodiscard]] int applicationIconBadgeNumber() const;
  void setApplicationIconBadgeNumber(int number);

  // Local notifications.
  void scheduleLocalNotification(const LocalNotification& notification);
  [[nodiscard]] QList<LocalNotification> scheduledLocalNotifications() const;
  void cancelLocalNotification(const LocalNotification& notification);
  // Cancels every scheduled reminder whose user info holds all the given pairs.
  void cancelLocalNotificationsWithUserInfo(const QVariantMap& userInfo);
  void cancelAllLocalNotifications();
  void receiveLocalNotification(const LocalNotification& notification);

  // Outbound URLs, answered from the set of installed schemes.
  bool openURL(const QUrl& url);
  [[nodiscard]] bool canOpenURL(const QUrl& url);
  [[nodiscard]] QList<QUrl> openedURLs() const;
  [[nodiscard]] QList<QUrl> canOpenURLQueries() const;
  void setInstalledSchemes(const QSet<QString>& schemes);
  void addInstalledScheme(const QString& scheme);
  [[nodiscard]] static QSet<QString> defaultInstalledSchemes();
  // Inbound URL (another application opened ours): handed to the delegate.
  bool handleOpenURL(const QUrl& url, const QString& sourceApplication = {}, const QVariant& annotation = {});

  [[nodiscard]] bool isIdleTimerDisabled() const;
  void setIdleTimerDisabled(bool disabled);
  [[nodiscard]] QList<bool> idleTimerChanges() const;

  // Test hook: no delegate, active, nothing recorded, default schemes.
  void resetForTests();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  Application() = default;
  ~Application() = default;

 private:
  void transition(ApplicationState to, void (ApplicationDelegate::*call)(Application&), const QString& notification);
  void runAfterFirstFrameWork();
  void forgetFirstFrame();
  [[nodiscard]] std::uint64_t launchNumber() const;

  mutable std::mutex mutex_;
  std::shared_ptr<ApplicationDelegate> delegate_;
  QVariantMap launchOptions_;
  ApplicationState state_ = ApplicationState::Active;
  QList<int> remoteRegistrations_;
  int badge_ = 0;
  QList<LocalNotification> localNotifications_;
  QList<QUrl> opened_;
  QList<QUrl> canOpenQueries_;
  QSet<QString> installedSchemes_ = defaultInstalledSchemes();
  bool idleTimerDisabled_ = false;
  QList<bool> idleTimerChanges_;
  bool awaitingFirstFrame_ = false;
  // Tells a launch's wait for its frame from an earlier launch's.
  std::uint64_t launches_ = 0;
  std::vector<std::function<void()>> afterFirstFrame_;
};

}  // namespace fnd
