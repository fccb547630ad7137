// Korrin. With a display the application runs in a desktop window; without one it runs offscreen: `--tour DIR`
// walks the screens and writes one screenshot per stop, `--screenshot PATH` writes the settled first screen,
// and otherwise it keeps running headless until stopped. `--open URL` hands a link to the running instance of
// the same data folder instead of starting one. With KORRIN_FIRST_FRAME set, a run reports its first frame and
// leaves (app/FirstFrame.h): the start benchmark times the program itself; with KORRIN_FRAME_LOG set, a window's
// touches and frames are printed as they come (app/FrameLog.h), for the tap benchmark.
#include "app/AppSetup.h"
#include "app/FirstFrame.h"
#include "app/FrameLog.h"
#include "app/LinkRelay.h"
#include "app/Tour.h"

#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRLogger.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Heap.h"
#include "Platform/Foundation/MemoryPressure.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/SocketExchange.h"
#include "Platform/UI/Runners/DesktopRunner.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Web/QtWebEngine.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QPoint>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define KORRIN_LEAK_CHECK_IN_MAIN 1
// The sanitizer's record of dynamic TLS guesses a block's bounds from the bytes before it when the block starts
// 16 bytes into a page (a layout only old C libraries had); with the modules this program opens, some block now
// and then lands there and the leak check scans a made-up range and dies ("Tracer caught signal 11"). Without the
// record, those blocks are still reached through each thread's vector of them, as any heap block is. Options set
// in ASAN_OPTIONS still come after these.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
#endif

namespace {

// The handler's byte goes down this pipe; the loop wakes for it alone, not on a timer.
int stopPipe[2] = {-1, -1};

void onSignal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(stopPipe[1], &byte, 1);
  errno = saved;
}

const char* const kUsage =
    "usage: korrin [--data DIR] [--config FILE] [--title TEXT] [--position X,Y]\n"
    "              [--tour DIR [--with-partner] | --screenshot PATH | --open URL]\n"
    "  --data DIR         the phone's own files (default: the user's data folder)\n"
    "  --config FILE      a configuration laid over the built-in one (as KORRIN_CONFIG)\n"
    "  --title TEXT       the desktop window's title\n"
    "  --position X,Y     where the desktop window's top left corner goes on the screen (where no window\n"
    "                     manager places it, every window opens at 0,0)\n"
    "  --tour DIR         offscreen: sign in as the configuration's demo partner, visit each screen, write\n"
    "                     NN-stop.png into DIR, exit 0 (1 when a stop fails)\n"
    "  --with-partner     the tour's couple stops too: the partner's phone tours at the same time, and each\n"
    "                     phone waits for the other's chat message and note\n"
    "  --screenshot PATH  offscreen: write the settled first screen and exit\n"
    "  --open URL         hand a link to the instance running on the same data folder and exit\n"
    "                     (0 routed, 1 refused, 3 no running instance)\n";

struct CommandLine {
  QString data;
  QString config;
  QString title = QStringLiteral("Korrin");
  QString tour;
  QString screenshot;
  QString position;
  bool withPartner = false;
  // Present even when empty: an empty link is refused, not a start.
  std::optional<QString> open;
};

// "X,Y" of whole, non-negative pixels.
std::optional<QPoint> parsePosition(const QString& text) {
  const QStringList parts = text.split(u',');
  if (parts.size() != 2) return std::nullopt;
  bool okX = false;
  bool okY = false;
  const int x = parts[0].trimmed().toInt(&okX);
  const int y = parts[1].trimmed().toInt(&okY);
  if (!okX || !okY || x < 0 || y < 0) return std::nullopt;
  return QPoint(x, y);
}

// Empty on a mistake or a request for help (the usage is printed).
std::optional<CommandLine> parse(const QStringList& args, int* exitCode) {
  CommandLine line;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    QString* target = arg == QLatin1String("--data")         ? &line.data
                      : arg == QLatin1String("--config")     ? &line.config
                      : arg == QLatin1String("--title")      ? &line.title
                      : arg == QLatin1String("--tour")       ? &line.tour
                      : arg == QLatin1String("--screenshot") ? &line.screenshot
                      : arg == QLatin1String("--position")   ? &line.position
                                                             : nullptr;
    if (arg == QLatin1String("--with-partner")) {
      line.withPartner = true;
      continue;
    }
    if (arg == QLatin1String("--open") && i + 1 < args.size()) {
      line.open = args[++i];
      continue;
    }
    if (target == nullptr || i + 1 >= args.size()) {
      QTextStream(stdout) << kUsage;
      *exitCode = arg == QLatin1String("--help") || arg == QLatin1String("-h") ? 0 : 2;
      return std::nullopt;
    }
    *target = args[++i];
  }
  if (!line.position.isEmpty() && !parsePosition(line.position)) {
    QTextStream(stderr) << "korrin: --position takes X,Y in screen pixels, e.g. 400,0\n";
    *exitCode = 2;
    return std::nullopt;
  }
  return line;
}

// Stops the loop on SIGINT or SIGTERM, so the life cycle's end runs as on any quit.
void quitOnSignal() {
  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    QTextStream(stderr) << "korrin: SIGINT and SIGTERM end the program at once (no pipe for them)\n";
    return;
  }
  auto* stop = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(stop, &QSocketNotifier::activated, qApp, [] {
    char bytes[16];
    while (::read(stopPipe[0], bytes, sizeof bytes) > 0) {
    }
    QApplication::quit();
  });
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
}

// Background work under way finishes (a store write, a file being saved) and what it hands back to the main
// thread runs, before the statics it uses end after main(); a job that never ends holds the exit ten seconds
// at most.
void finishBackgroundWork() {
  const QDeadlineTimer deadline(10000);
  while (true) {
    fnd::RunLoop::main().drain();
    QCoreApplication::sendPostedEvents();
    if (fnd::PendingWork::count() == 0 || deadline.hasExpired()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fnd::RunLoop::main().drain();
}

}  // namespace

int main(int argc, char** argv) {
  fnd::heap::reserveOnLargePages();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QStringList rawArgs;
  for (int i = 0; i < argc; ++i) rawArgs << QString::fromLocal8Bit(argv[i]);
  int exitCode = 0;
  const auto line = parse(rawArgs, &exitCode);
  if (!line) return exitCode;
  // Read by the configuration on first use, so before anything else runs.
  if (!line->config.isEmpty()) ::setenv("KORRIN_CONFIG", QDir(line->config).absolutePath().toLocal8Bit().constData(), 1);

  // Made first so they outlive the managers and screens that use them while the process ends.
  (void)fnd::RunLoop::main();
  (void)KRLogger::instance();
  // Web pages: the engine's flags go in before the application object, the engine after it.
  ui::QtWebEngine::prepare();
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korrin"));
  ui::QtWebEngine::install();
  fnd::MemoryPressure::watch();
  if (!line->data.isEmpty()) fnd::Sandbox::setRoot(QDir(line->data).absolutePath());
  const QString socketPath = LinkRelay::socketPathFor(fnd::Sandbox::root());

  if (line->open) {
    QTextStream err(stderr);
    const auto link = LinkRelay::checkedLink(*line->open);
    if (!link) {
      err << "korrin: not a link the application routes\n";
      return 1;
    }
    switch (LinkRelay::send(socketPath, *link)) {
      case LinkRelay::SendResult::Routed: return 0;
      case LinkRelay::SendResult::Refused: err << "korrin: the running application did not take the link\n"; return 1;
      case LinkRelay::SendResult::NoInstance: err << "korrin: no application runs on " << fnd::Sandbox::root() << "\n"; return 3;
    }
  }

  // The first frame's text waits for the font database: its loading starts now, beside the launch's own work,
  // rather than when the launch makes the window.
  ui::Font::prepareDatabase();

  // The tour runs on the virtual clock, so its frames do not depend on the machine's speed.
  if (!line->tour.isEmpty()) fnd::Clock::useVirtual(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);

  AppSetup::applyDeviceLocale();
  const auto application = fnd::Application::sharedApplication();
  auto delegate = std::make_shared<KRAppDelegate>();
  AppSetup::wire(delegate);
  if (!application->launch(delegate)) return 1;
  LinkRelay relay;
  if (!relay.listen(socketPath, &AppSetup::routeLink)) {
    QTextStream(stderr) << "korrin: links cannot be handed to this instance (" << socketPath << " is taken)\n";
  }

  int code = 0;
  if (!line->tour.isEmpty()) {
    code = Tour(delegate, line->tour, line->withPartner).run();
  } else if (!line->screenshot.isEmpty()) {
    ui::OffscreenRunner runner(delegate->window());
    // The shot shows the screen the intro leads to, as after its last page's button.
    if (const auto intro = delegate->intro()) intro->hideWithFadeOutDuration(0);
    runner.runFor(0.5);
    const bool saved = runner.saveScreenshot(line->screenshot);
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << line->screenshot << "\n";
    code = saved ? 0 : 1;
  } else {
    quitOnSignal();
    std::unique_ptr<ui::DesktopRunner> runner;
    if (ui::DesktopRunner::displayAvailable()) {
      runner = std::make_unique<ui::DesktopRunner>(delegate->window());
      runner->show(line->title, parsePosition(line->position));
      frame_log::watchIfAsked(runner->widget());
    }
    // Work queued during start-up had nobody to wake the loop for it.
    fnd::RunLoop::main().post([] {});
    if (const qint64 spawned = first_frame::requestedSpawn(); spawned >= 0) {
      fnd::RunLoop::main().post([delegate, spawned] { first_frame::drawReportAndExit(delegate->window(), spawned); });
    }
    code = QApplication::exec();
  }
  relay.close();
  application->terminate();
  // Replies still on their way when the run ends are aborted, and their operations answered and released; work
  // drained below may not start new ones.
  net::HttpOperation::shutDown();
  net::SocketExchange::abortAll();
  net::HttpOperation::closeConnections();
  finishBackgroundWork();
  // Timers that had not fired never will, as on a phone that ends; their work and everything it holds goes now.
  fnd::RunLoop::main().discardAll();
  // The screens, their timers, pictures and pages go while the toolkit still stands: after main() returns only
  // statics end, and nothing under them may need the application object by then.
  // The main interface's owner is a static of its own and would otherwise keep every tab's screens until then.
  KRDrawerManager::shareManager()->reset();
  application->releaseDelegate();
  delegate.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  finishBackgroundWork();
  fnd::RunLoop::main().discardAll();
#ifdef KORRIN_LEAK_CHECK_IN_MAIN
  // The leak check runs here, while every thread is at rest, instead of inside exit(): the web engine's threads end
  // while the process exits, and the sanitizer's check, stopping threads that are ending, at times fails by itself
  // ("Tracer caught signal 11"), which ends the process with status 1. Done once, it is not repeated at exit.
  __lsan_do_leak_check();
#endif
  return code;
}
