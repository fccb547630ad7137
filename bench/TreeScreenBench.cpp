// A tree visited lately, whose 500 buds (texts, emoticons, pictures and sub-buds) the memory cache holds: from
// pushing its screen to the first frame that shows them, with the real fonts at scale 2. The bud cards are laid
// out on the main thread as the screen restores them.
#include "bench/BenchEnvironment.h"

#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kBuds = 500;
constexpr qint64 kTree = 4242;

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_treescreenbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

QJsonObject user(int i) {
  return QJsonObject{{"id", 1 + i % 7}, {"pre", "青禾"}, {"suf", "阿树"}, {"gender", 1 + i % 2}};
}

QJsonObject bud(int i) {
  QJsonObject b{{"id", 50000 + i},
                {"level", i + 1},
                {"create_timestamp", 1700000000 + i},
                {"praise_count", i % 13},
                {"content", QStringLiteral("第%1楼：周末去海边拍照[/微笑]，顺便看日落。这次一定要早点出发，不然又要堵车了。").arg(i + 1)},
                {"user", user(i)},
                {"resource_type", i % 5 == 0 ? 2 : 0},
                {"sub_comment_count", i % 4}};
  if (i % 5 == 0) {
    QJsonArray images;
    for (int k = 0; k < 3; ++k) {
      images.append(QJsonObject{{"host", "cdn.omela.example"}, {"path", QStringLiteral("bud_%1_%2.jpg").arg(i).arg(k)},
                                {"width", 640}, {"height", 480}});
    }
    b.insert("resource", QJsonObject{{"images", images}});
  }
  QJsonArray subs;
  for (int k = 0; k < i % 4; ++k) {
    subs.append(QJsonObject{{"id", 900000 + i * 4 + k}, {"content", QStringLiteral("说得好")}, {"user", user(i + k)},
                            {"create_timestamp", 1700000100 + i}});
  }
  b.insert("sub_comments", subs);
  return b;
}

void setUp() {
  app();
  static QTemporaryDir sandbox;
  fnd::Sandbox::setRoot(sandbox.path());
}

// Puts the tree and its buds in the memory cache, as a visit leaves them.
void remember() {
  QJsonArray buds;
  for (int i = 0; i < kBuds; ++i) buds.append(bud(i));
  const auto cache = OMCacheManager::shareManager();
  cache->addBudCache(buds, kTree, false);
  cache->addTreeCache(QJsonObject{{"id", kTree},
                                  {"title", QStringLiteral("我们在一起的第三年，想和大家分享一些小事")},
                                  {"content", QStringLiteral("周末去海边拍照，顺便看日落。")},
                                  {"comments_count", kBuds},
                                  {"create_timestamp", 1690000000},
                                  {"user", user(0)},
                                  {"block", QJsonObject{{"id", 7}, {"name", QStringLiteral("情感树洞")}}}},
                      {0, 0});
}

void BM_OpenTreeWith500BudsToFirstFrame(benchmark::State& state) {
  setUp();
  ui::Screen::mainScreen().reset();
  for (auto _ : state) {
    state.PauseTiming();
    remember();
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
    state.ResumeTiming();
    auto controller = std::make_shared<OMTreeViewController>();
    controller->setTree_id(kTree);
    auto nav = ui::NavigationController::withRootViewController(controller);
    window->setRootViewController(nav);
    QCoreApplication::processEvents();
    fnd::RunLoop::main().drain();
    if (controller->budModels().size() != std::size_t(kBuds)) {
      state.SkipWithError("the cached buds were not restored");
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
BENCHMARK(BM_OpenTreeWith500BudsToFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
