// korrin-chat-sample: a conversation of every chat bubble kind above the input bar. With a display it opens a
// desktop window (the mouse is a finger; drag to scroll); without one (QT_QPA_PLATFORM=offscreen) it writes a
// screenshot PNG of the first screen and of the rest of the conversation, to the path given as the first
// argument (and the same with "-2" before the extension) or korrin-chat-sample.png.

#include "tools/chat-sample/ChatSample.h"

#include "app/AppEnvironment.h"

#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Runners/DesktopRunner.h"
#include "Platform/UI/Views/Window.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir sandbox;
  fnd::Sandbox::setRoot(sandbox.path());
  chatsample::signInCouple();
  AppEnvironment::install();
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  auto screen = std::make_shared<chatsample::ChatSampleScreen>();
  window->setRootViewController(screen);
  if (ui::DesktopRunner::displayAvailable()) {
    ui::DesktopRunner runner(window);
    runner.show(QStringLiteral("Korrin chat sample"));
    return QApplication::exec();
  }
  ui::OffscreenRunner runner(window);
  runner.runFor(0.2);
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("korrin-chat-sample.png");
  bool saved = runner.saveScreenshot(path);
  const auto& list = screen->list();
  list->setContentOffset({0, list->contentSize().height - list->bounds().height()});
  runner.runFor(0.2);
  const QFileInfo info(path);
  const QString second = info.path() + u'/' + info.completeBaseName() + QStringLiteral("-2.") + info.suffix();
  saved = runner.saveScreenshot(second) && saved;
  QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << " and " << second << "\n";
  return saved ? 0 : 1;
}
