// The in-app browser's costs:
// - the web engine's start-up: the first page of the process, from making the view to its first picture
//   (Chromium's browser side, its renderer and helper processes); reported once as "engine_start_ms";
// - opening the mall page (the stand-in's goods page, token rule and all) in its screen on a navigation stack,
//   until the first picture that shows the page is drawn into the window; goal under 1 s;
// - one frame of a shown page composited into the window (the page's picture drawn with the bar over it);
//   goal under 8 ms.

#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/UI/Views/Window.h"
#include "Platform/UI/Web/QtWebEngine.h"
#include "standin/couple/CoupleService.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Steady = std::chrono::steady_clock;

bool spinUntil(const std::function<bool()>& condition, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct World {
  std::unique_ptr<QApplication> app;
  std::unique_ptr<standin::CoupleService> couple;
  double engineStartMs = 0;

  World() {
    static int argc = 1;
    static char name[] = "korrin_bench_webviewbench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::QtWebEngine::prepare();
    app = std::make_unique<QApplication>(argc, argv);
    ui::QtWebEngine::install();
    standin::CoupleService::Options options;
    options.clientId = KRAppConfiguration::clientId();
    options.clientSecret = KRAppConfiguration::clientSecret();
    couple = std::make_unique<standin::CoupleService>(options);
    if (!couple->start()) std::abort();
    KRAppConfiguration::overrideSection(QStringLiteral("couple_service"),
                                        QJsonObject{{QStringLiteral("hosts"), QJsonArray{couple->hostAndPort()}}});
    // The first page of the process pays for the engine.
    const auto start = Steady::now();
    auto view = std::make_shared<ui::WebView>(ui::Rect(0, 0, 375, 667));
    view->loadHTMLString(QStringLiteral("<body style='background:#123456'></body>"), QStringLiteral("http://127.0.0.1/"));
    if (!spinUntil([&] { return view->frameCount() > 0; })) std::abort();
    engineStartMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
  }
};

World& world() {
  static World instance;
  return instance;
}

struct MallOnScreen {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<KRBookViewController> mall = std::make_shared<KRBookViewController>();

  // True once the window shows the page's goods picture.
  bool pageShown() {
    const QImage shot = window->renderImage();
    const double scale = shot.width() / 375.0;
    const auto p = mall->webView()->convertPointToView({100, 100}, nullptr);
    return shot.pixelColor(int(p.x * scale), int(p.y * scale)) == QColor(0xf4, 0xb6, 0xc2);
  }

  void open() {
    window->makeKeyAndVisible();
    window->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(mall));
    window->layoutIfNeeded();
  }
};

void BM_OpenMallToFirstDrawnFrame(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    MallOnScreen screen;
    const auto start = Steady::now();
    screen.open();
    if (!spinUntil([&] { return screen.mall->webView()->frameCount() > 0 && screen.pageShown(); })) {
      state.SkipWithError("the mall page was never drawn");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());
  }
  state.counters["engine_start_ms"] = w.engineStartMs;
}
BENCHMARK(BM_OpenMallToFirstDrawnFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CompositeShownPage(benchmark::State& state) {
  (void)world();
  MallOnScreen screen;
  screen.open();
  if (!spinUntil([&] { return screen.mall->webView()->frameCount() > 0 && screen.pageShown(); })) {
    state.SkipWithError("the mall page was never drawn");
    return;
  }
  for (auto _ : state) {
    // A new picture from the engine: the web view draws it again and the window composites the tree.
    screen.mall->webView()->setNeedsDisplay();
    benchmark::DoNotOptimize(screen.window->renderImage());
  }
}
BENCHMARK(BM_CompositeShownPage)->Unit(benchmark::kMillisecond);

}  // namespace
