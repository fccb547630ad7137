// korrin-calendar-sample: the calendar picker over the day pager. With a display it opens a desktop window (the
// mouse is a finger: swipe the grid, tap days, pull the pages up or down); without one
// (QT_QPA_PLATFORM=offscreen) it writes a screenshot PNG, to the path given as the first argument or
// korrin-calendar-sample.png.

#include "tools/calendar-sample/CalendarSampleScreen.h"

#include "Platform/UI/Runners/DesktopRunner.h"
#include "Platform/UI/Views/Window.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  window->setRootViewController(std::make_shared<calendarsample::CalendarSampleScreen>());
  if (ui::DesktopRunner::displayAvailable()) {
    ui::DesktopRunner runner(window);
    runner.show(QStringLiteral("Korrin calendar sample"));
    return QApplication::exec();
  }
  ui::OffscreenRunner runner(window);
  runner.runFor(0.6);
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("korrin-calendar-sample.png");
  const bool saved = runner.saveScreenshot(path);
  QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << "\n";
  return saved ? 0 : 1;
}
