// korrin-ui-sample: the sample screen of the platform layer. With a display it opens a desktop window (the
// mouse is a finger); without one (QT_QPA_PLATFORM=offscreen) it writes a screenshot PNG, to the path given
// as the first argument or korrin-ui-sample.png.

#include "tools/ui-sample/SampleScreen.h"

#include "Platform/UI/Runners/DesktopRunner.h"
#include "Platform/UI/Views/Window.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  window->setRootViewController(uisample::makeSampleScreen());
  if (ui::DesktopRunner::displayAvailable()) {
    ui::DesktopRunner runner(window);
    runner.show(QStringLiteral("Korrin UI sample"));
    return QApplication::exec();
  }
  ui::OffscreenRunner runner(window);
  runner.runFor(0.2);
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("korrin-ui-sample.png");
  const bool saved = runner.saveScreenshot(path);
  QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << "\n";
  return saved ? 0 : 1;
}
