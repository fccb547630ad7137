// A grove whose new list holds 500 cached trees: from pushing its screen to the first frame that shows them
// (cache read and card layout off the main thread, handed over, drawn), and then scrolling that list one screen
// per frame with the real fonts at scale 2.
#include "bench/BenchEnvironment.h"

#include "Classes/Model/community/OMRestGrove.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"
#include "bench/ScrollFrames.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kTrees = 500;
constexpr qint64 kGrove = 7;

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_grovebench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

std::shared_ptr<OMRestGrove> setUp() {
  app();
  static QTemporaryDir sandbox;
  static bool written = false;
  if (!written) {
    written = true;
    fnd::Sandbox::setRoot(sandbox.path());
    fnd::UserDefaults::standardUserDefaults()->setBool(true, QLatin1String(OMGroveViewController::kGuideKey));
    QJsonArray trees;
    for (int i = 0; i < kTrees; ++i) {
      trees.append(QJsonObject{
          {"id", 10000 + i},
          {"title", QStringLiteral("第%1棵树：我们在一起的第三年，想和大家分享一些小事").arg(i)},
          {"summary", QStringLiteral("周末去海边拍照，顺便看日落。这次一定要早点出发，不然又要堵车了。")},
          {"comments_count", i % 37},
          {"last_reply_timestamp", 1700000000 - i},
          {"create_timestamp", 1690000000 - i},
          {"resource_type", 0},
          {"user", QJsonObject{{"id", 1}, {"pre", "青禾"}, {"suf", "阿树"}, {"gender", 1 + i % 2}}}});
    }
    OMCacheManager::shareManager()->writeToCache(trees, OMCacheManager::OMCacheTypeNewTree, {{"id", kGrove}});
  }
  return OMRestGrove::initWithDictionary(QJsonObject{{"id", kGrove}, {"name", QStringLiteral("情感树洞")}});
}

// Runs the main loop until the list shows its cached trees.
bool waitForTrees(OMGroveViewController& screen) {
  for (int turns = 0; turns < 200000; ++turns) {
    QCoreApplication::processEvents();
    fnd::RunLoop::main().drain();
    if (screen.tableView1()->numberOfRowsInSection(0) > kTrees) return true;
  }
  return false;
}

void BM_OpenGroveToFirstFrame(benchmark::State& state) {
  const auto grove = setUp();
  ui::Screen::mainScreen().reset();
  for (auto _ : state) {
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
    auto controller = std::make_shared<OMGroveViewController>();
    controller->setGrove(grove);
    // No grove id: the screen asks nothing of a service here.
    auto nav = ui::NavigationController::withRootViewController(controller);
    window->setRootViewController(nav);
    if (!waitForTrees(*controller)) {
      state.SkipWithError("the cached trees never arrived");
      break;
    }
    const QImage frame = window->renderImage();
    benchmark::DoNotOptimize(frame.constBits());
    state.PauseTiming();
    window->setRootViewController(nullptr);
    nav.reset();
    controller.reset();
    window.reset();
    fnd::RunLoop::main().drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenGroveToFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ScrollGroveOneScreenPerFrame(benchmark::State& state) {
  const auto grove = setUp();
  ui::Screen::mainScreen().reset();
  auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
  window->makeKeyAndVisible();
  auto controller = std::make_shared<OMGroveViewController>();
  controller->setGrove(grove);
  window->setRootViewController(ui::NavigationController::withRootViewController(controller));
  if (!waitForTrees(*controller)) {
    state.SkipWithError("the cached trees never arrived");
    return;
  }
  const auto& table = controller->tableView1();
  bench_scroll::scrollOneScreenPerFrame(state, *window, *table, 667);
  state.counters["visible_cells"] = static_cast<double>(table->visibleCells().size());
}
BENCHMARK(BM_ScrollGroveOneScreenPerFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
