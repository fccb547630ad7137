// Korrin. With a display the application runs in a desktop window; without one it runs offscreen, and
// `--screenshot PATH` writes what the window shows once start-up has settled (past the first-run intro), then
// exits.
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRLogger.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Runners/DesktopRunner.h"

#include <QApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdlib>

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
