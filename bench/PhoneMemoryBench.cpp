// Resident memory over a long use of the phone: her phone, signed in to the demo couple on the stand-in services
// (the couple and community services and the cloud store with the demo's pictures, loopback), is driven round its
// screens again and again by touches, as a person going through it would: each tab but the settings, then on each
// the rows at a few heights opened, the screen they open scrolled and closed again, the window drawn as a desktop
// shows it. After a warm-up (the first rounds decode what the screens show, fill the caches, open the store) the
// resident size should stay where it is however long the phone is used: "growth_MB" is the resident size at the end
// less the largest seen in the warm-up, "per_minute_MB" its slope after the warm-up. Real time on the real loop.
// Each line it prints after the warm-up gives the allocator's bytes in use beside the resident size: a leak grows
// the first, a heap that keeps its free blocks only the second.
// Measured at load 40 on 8 cores, 1 minute of warm-up and 3 after it: with the image cache unbounded as it was, warm
// 286 MB, end 350 MB (17.8 MB a minute); with its 64 MiB bound, warm 288 MB, end 328 MB (11.1 MB a minute). What
// still grew was this benchmark's own loop: turned by hand, it never deleted what was let go with deleteLater, and
// the web engine lets a closed page's widget (with its frame buffers) go that way, some 5 MB a round. The
// application's loop deletes them. Turning the loop as the application does, at load 9: resident 271.1 MB at 2.1
// minutes, 274.5 MB at 7.7 (the allocator's bytes in use 59.9 to 63.2 MB).
//
//   KORRIN_MEMORY_BENCH_MINUTES  how long the screens are driven after the warm-up (default 4)
//   KORRIN_MEMORY_BENCH_WARMUP   minutes of warm-up (default 2)
//   KORRIN_MEMORY_BENCH_UNBOUNDED_IMAGES=1  the shared image cache without its bound, as it was before it had one
#include "app/AppSetup.h"
#include "bench/BenchEnvironment.h"
#include "bench/DemoAccount.h"

#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"
#include "Platform/UI/Web/QtWebEngine.h"
#include "standin/demo/StandinSet.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

double residentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
  }
  return 0;
}

// The desktop widgets of web pages still alive: one per page a screen holds.
int webViewsAlive() {
  int alive = 0;
  for (const QWidget* widget : QApplication::allWidgets()) {
    if (widget->inherits("QWebEngineView")) ++alive;
  }
  return alive;
}

double minutesFrom(const char* name, double fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atof(value) > 0 ? std::atof(value) : fallback;
}

// Her phone on the demo couple, launched to its tabs.
struct Phone {
  QTemporaryDir services;
  QTemporaryDir sandbox;
  std::unique_ptr<standin::StandinSet> set;
  std::shared_ptr<KRAppDelegate> delegate;
  std::shared_ptr<ui::Window> window;
  QString failure;

  Phone() {
    standin::StandinSet::Options options;
    options.appConfigPath = QStringLiteral(KORRIN_RESOURCES_DIR "/config/korrin.json");
    options.cloudStore = true;
    set = std::make_unique<standin::StandinSet>(options);
    if (!set->start(&failure)) return;
    const auto demo = set->seedDemo(QStringLiteral("demo@korrin.test"), QStringLiteral("korrin520"));
    const QJsonObject sections = set->configurationOverride();
    for (auto it = sections.begin(); it != sections.end(); ++it) {
      KRAppConfiguration::overrideSection(it.key(), it.value().toObject());
    }
    fnd::Sandbox::setRoot(sandbox.path());
    if (std::getenv("KORRIN_MEMORY_BENCH_UNBOUNDED_IMAGES") != nullptr) {
      net::ImageCache::sharedImageCache()->setMemoryLimitBytes(std::numeric_limits<qsizetype>::max());
    }
    fnd::UserDefaults::standardUserDefaults()->setObject(true, QStringLiteral("everShowIntroPage"));
    if (!bench::archiveDemoWoman(*set, demo)) {
      failure = QStringLiteral("the account was not archived");
      return;
    }
    ui::Screen::mainScreen().reset();
    window = std::make_shared<ui::Window>();
    delegate = std::make_shared<KRAppDelegate>();
    AppSetup::wire(delegate);
    delegate->setWindow(window);
    if (!fnd::Application::sharedApplication()->launch(delegate)) {
      failure = QStringLiteral("the launch failed");
      return;
    }
    if (!turnUntil([this] { return tabs() != nullptr; }, 30)) failure = QStringLiteral("the tabs never showed");
    turn(3);
  }

  ~Phone() {
    if (window) window->setRootViewController(nullptr);
    delegate.reset();
    fnd::Application::sharedApplication()->resetForTests();
    if (set) set->stop();
  }

  [[nodiscard]] KRTabBarController::Ptr tabs() const {
    return window ? std::dynamic_pointer_cast<KRTabBarController>(window->rootViewController()) : nullptr;
  }

  // Turns the loop in real time, drawing a frame every 50 ms as the desktop window would while things move.
  bool turnUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer clock;
    clock.start();
    qint64 lastFrame = -1000;
    while (!done()) {
      if (clock.elapsed() > seconds * 1000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      // The application's own loop deletes what was let go with deleteLater (the web engine's widgets of a closed
      // page); a loop turned by hand must do so itself, or the benchmark counts what the phone does not keep.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      fnd::RunLoop::main().drain();
      if (window && clock.elapsed() - lastFrame >= 50) {
        lastFrame = clock.elapsed();
        (void)window->renderImage();
      }
    }
    return true;
  }
  void turn(double seconds) {
    (void)turnUntil([] { return false; }, seconds);
  }

  void tap(const ui::Point& at) {
    auto& touches = ui::TouchDelivery::forWindow(window);
    touches.touchBegan(0, at, fnd::Clock::now());
    turn(0.05);
    touches.touchEnded(0, at, fnd::Clock::now());
    turn(0.6);
  }
  void drag(const ui::Point& from, const ui::Point& to) {
    auto& touches = ui::TouchDelivery::forWindow(window);
    touches.touchBegan(0, from, fnd::Clock::now());
    for (int i = 1; i <= 8; ++i) {
      turn(0.016);
      touches.touchMoved(0, {from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8}, fnd::Clock::now());
    }
    touches.touchEnded(0, to, fnd::Clock::now());
    turn(0.8);
  }

  // Back to the tab's first screen, as the back button and the close buttons do: what a tap presented goes, then
  // what it pushed.
  void backToTabs() {
    const auto root = tabs();
    if (!root) return;
    for (int i = 0; i < 4 && root->presentedViewController(); ++i) {
      root->dismissViewControllerAnimated(true);
      turn(0.6);
    }
    if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root->selectedViewController())) {
      while (nav->viewControllers().size() > 1) {
        (void)nav->popViewControllerAnimated(true);
        turn(0.6);
      }
    }
    if (window->firstResponder()) window->firstResponder()->resignFirstResponder();
  }

  // One round: every tab but the settings, and on each the screens its rows open.
  void round() {
    static const ui::Point kTabs[] = {{37, 640}, {112, 640}, {262, 640}};
    static const double kRows[] = {150, 260, 380, 500};
    for (const auto& tab : kTabs) {
      tap(tab);
      turn(0.5);
      drag({187, 500}, {187, 150});
      drag({187, 150}, {187, 550});
      for (const double y : kRows) {
        tap({187, y});
        turn(0.8);
        drag({187, 520}, {187, 200});
        backToTabs();
      }
    }
  }
};

void BM_ResidentMemoryOverLongUse(benchmark::State& state) {
  Phone phone;
  if (!phone.failure.isEmpty()) {
    state.SkipWithError(phone.failure.toStdString().c_str());
    return;
  }
  const double warmup = minutesFrom("KORRIN_MEMORY_BENCH_WARMUP", 2) * 60;
  const double length = minutesFrom("KORRIN_MEMORY_BENCH_MINUTES", 4) * 60;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const double start = residentMegabytes();
    double warm = start;
    int rounds = 0;
    while (clock.elapsed() < warmup * 1000) {
      phone.round();
      ++rounds;
      warm = std::max(warm, residentMegabytes());
    }
    const double warmEnd = residentMegabytes();
    const qint64 warmedAt = clock.elapsed();
    double highest = warmEnd;
    while (clock.elapsed() - warmedAt < length * 1000) {
      phone.round();
      ++rounds;
      highest = std::max(highest, residentMegabytes());
      // The allocator's own figures tell a leak (in use grows) from a heap that only keeps its free blocks.
      const struct mallinfo2 heap = mallinfo2();
      std::fprintf(stderr,
                   "phone memory: %.1f min, %.1f MB, %d web views, %lld widgets, heap in use %.1f MB, free %.1f MB, "
                   "mapped %.1f MB\n",
                   double(clock.elapsed()) / 60000, residentMegabytes(), webViewsAlive(),
                   static_cast<long long>(QApplication::allWidgets().size()), double(heap.uordblks) / 1048576,
                   double(heap.fordblks) / 1048576, double(heap.hblkhd) / 1048576);
    }
    const double end = residentMegabytes();
    state.counters["start_MB"] = start;
    state.counters["warm_MB"] = warm;
    state.counters["end_MB"] = end;
    state.counters["highest_MB"] = highest;
    state.counters["growth_MB"] = end - warm;
    state.counters["per_minute_MB"] = (end - warmEnd) / (double(clock.elapsed() - warmedAt) / 60000);
    state.counters["rounds"] = rounds;
    state.counters["web_views"] = webViewsAlive();
  }
}
BENCHMARK(BM_ResidentMemoryOverLongUse)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::QtWebEngine::prepare();
  QApplication app(argc, argv);
  ui::QtWebEngine::install();
  return bench::runThenEnd(argc, argv, [] {});
}
