#pragma once

#include "Classes/discover/services/KRPushManager.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/ApplicationDelegate.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Window.h"
#include "Platform/UI/Widgets/IntroPager.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

// The application delegate: brings the program up in a fixed order, chooses the first interface (unlock
// screen, main tab interface or start container), follows the life cycle, routes notifications and inbound
// links, and owns the two roads between the start container and the main interface. Main thread only.
// One page of the first-run intro; page 4 carries the button that closes it.
class KRToturialView final : public ui::View {
 public:
  static constexpr int kPageCount = 4;
  [[nodiscard]] static std::shared_ptr<KRToturialView> toturialViewWithFrame(const ui::Rect& frame, int index);
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

 private:
  using ui::View::View;
  std::shared_ptr<ui::Button> doneButton_;
};

class KRAppDelegate final : public fnd::ApplicationDelegate,
                            public ui::IntroPagerDelegate,
                            public KRPasscodeViewControllerDelegate,
                            public KRPushManagerDelegate,
                            public std::enable_shared_from_this<KRAppDelegate> {
 public:
  static constexpr int kLoggerLevel = 6;
  static constexpr double kStartupPictureSeconds = 1.5;
  static constexpr double kStartupPictureFadeSeconds = 0.5;
  static constexpr double kIntroFadeSeconds = 0.3;
  static constexpr double kRootSwitchDuration = 0.5;
  static constexpr int kMaxAttemptsBeforeSilentLogout = 4;

  // The delegate of the shared application, when it is this class.
  [[nodiscard]] static std::shared_ptr<KRAppDelegate> current();

  // The chat client's application key and push-certificate name for the couple service's host.
  struct ChatRegistration {
    QString appKey;
    QString certificateName;
  };
  [[nodiscard]] static ChatRegistration chatRegistrationFor(const QString& coupleServiceHost);

  // The sixteen values registered as defaults at every launch.
  [[nodiscard]] static QVariantMap registeredDefaults();

  bool didFinishLaunchingWithOptions(fnd::Application& application, const QVariantMap& launchOptions) override;
  void applicationWillResignActive(fnd::Application& application) override;
  void applicationDidEnterBackground(fnd::Application& application) override;
  void applicationWillEnterForeground(fnd::Application& application) override;
  void applicationDidBecomeActive(fnd::Application& application) override;
  void applicationWillTerminate(fnd::Application& application) override;
  void didRegisterForRemoteNotificationsWithDeviceToken(fnd::Application& application,
                                                        const QByteArray& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(fnd::Application& application,
                                                        const fnd::Error& error) override;
  void didReceiveRemoteNotification(fnd::Application& application, const QVariantMap& userInfo) override;
  void didReceiveLocalNotification(fnd::Application& application,
                                   const fnd::LocalNotification& notification) override;
  bool openURL(fnd::Application& application, const QUrl& url, const QString& sourceApplication,
               const QVariant& annotation) override;

  // The two interfaces, each built once until its manager is reset.
  ui::ViewController::Ptr launchMainUIWithOptions(const QVariantMap& options);
  ui::ViewController::Ptr launchStartUIWithOptions(const QVariantMap& options);

  // The start-up picture while its record is current, and the record's refresh.
  void showStartup();
  // The intro, until it has been closed once.
  void showIntro();
  void introDidFinish(ui::IntroPager& intro) override;
  [[nodiscard]] const ui::IntroPager::Ptr& intro() const { return intro_; }

  void handleRemoteNotification(const QVariantMap& payload);
  // A push client message: routed when there is one.
  void pushManagerDidRecevied(const std::optional<QVariantMap>& payload) override;
  void refreshPushAlias();

  // The unlock screen's answers: the right passcode, and its log-out button after that many failed attempts.
  void passcodeEntered();
  void passcodeCancelled(int failedAttempts);
  void KRPasscodeViewControllerDidEnterPasscode(KRPasscodeViewController& screen) override;
  void KRPasscodeViewControllerDidCancel(KRPasscodeViewController& screen) override;
  void logout();

  // Sign-out road (start container at its log-in page) and sign-in road (main interface, with the partner
  // invitation over it when asked). Each does nothing while its target is already the root.
  static void switchToStart();
  static void switchToMainWith(bool invite);

  // The screen on top: through presented screens, navigation tops and the current tab.
  [[nodiscard]] static ui::ViewController::Ptr topVC();
  // Shows the screen over the top one: pushed onto its navigation stack, else presented by it inside a
  // navigation controller of its own, with a back item that dismisses it. False when there is no screen.
  static bool openVC(const ui::ViewController::Ptr& controller);

  [[nodiscard]] const std::shared_ptr<ui::Window>& window() const { return window_; }
  [[nodiscard]] const QVariantMap& pushUserInfo() const { return pushUserInfo_; }
  // Starts windows hidden from the platform's screen (tests); the window is still key.
  void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }

 private:
  void launchLogger();
  void launchEnv(fnd::Application& application, const QVariantMap& options);
  static void registerChatClient();
  void launchNetwork();
  void launchPush(fnd::Application& application);
  void launchDataAnalyze();
  static void sendInstallTracking(const QString& appKey);
  void launchExpression();
  ui::ViewController::Ptr makeUnlockScreen();
  [[nodiscard]] bool lockIsRoot() const;
  void showMainAfterUnlock();
  void routeCreateLink(const QUrl& url);

  std::shared_ptr<ui::Window> window_;
  ui::ViewController::Ptr unlockRoot_;
  ui::IntroPager::Ptr intro_;
  QVariantMap pushUserInfo_;
};
