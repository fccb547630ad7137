// Korrin. With a display the application runs in a desktop window; without one it runs offscreen, and
// `--screenshot PATH` writes what the window shows once start-up has settled (past the first-run intro), then
// exits.
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRPushManager.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRLogger.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Runners/DesktopRunner.h"

#include <QApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdlib>

namespace {

// The push manager hands payloads to the application delegate, which routes them once it is unlocked.
class PushToDelegate final : public KRPushManagerDelegate {
 public:
  explicit PushToDelegate(std::weak_ptr<KRAppDelegate> delegate) : delegate_(std::move(delegate)) {}
  void pushManagerDidRecevied(const std::optional<QVariantMap>& payload) override {
    if (const auto delegate = delegate_.lock()) delegate->pushManagerDidRecevied(payload);
  }

 private:
  std::weak_ptr<KRAppDelegate> delegate_;
};

// The neighbours the start-up and the life cycle hand work to.
void installAppHooks(const std::shared_ptr<KRAppDelegate>& delegate) {
  auto hooks = KRAppDelegate::hooks();
  auto pushDelegate = std::make_shared<PushToDelegate>(delegate);
  hooks.startPush = [pushDelegate] {
    const auto manager = KRPushManager::shareInstance();
    manager->setDelegate(pushDelegate);
    manager->startSdk();
  };
  hooks.reportPushInfo = [] { KRPushManager::shareInstance()->reportPushInfo(); };
  hooks.setDeviceToken = [](const QString& token) { KRPushManager::shareInstance()->setDeviceToken(token); };
  hooks.handleRemoteNotification = [](const QVariantMap& payload) {
    KRMessageCenter::shareCenter()->handleRemoteNotification(payload);
  };
  hooks.messageCount = [] { return KRMessageCenter::shareCenter()->messageCount(); };
  hooks.registerLocalNotification = [] { KRMessageCenter::shareCenter()->registerLocalNotification(); };
  KRAppDelegate::setHooks(std::move(hooks));
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // Made first so they outlive the managers and screens that use them while the process ends.
  (void)fnd::RunLoop::main();
  (void)KRLogger::instance();
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korrin"));

  QString screenshot;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) screenshot = args[++i];
  }

  const auto application = fnd::Application::sharedApplication();
  auto delegate = std::make_shared<KRAppDelegate>();
  installAppHooks(delegate);
  if (!application->launch(delegate)) return 1;

  if (!screenshot.isEmpty() || !ui::DesktopRunner::displayAvailable()) {
    ui::OffscreenRunner runner(delegate->window());
    // The shot shows the screen the intro leads to, as after its last page's button.
    if (const auto intro = delegate->intro()) intro->hideWithFadeOutDuration(0);
    runner.runFor(0.5);
    if (screenshot.isEmpty()) return 0;
    const bool saved = runner.saveScreenshot(screenshot);
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << screenshot << "\n";
    application->terminate();
    return saved ? 0 : 1;
  }
  ui::DesktopRunner runner(delegate->window());
  runner.show();
  // Work queued during start-up had nobody to wake the loop for it.
  fnd::RunLoop::main().post([] {});
  const int code = QApplication::exec();
  application->terminate();
  return code;
}
