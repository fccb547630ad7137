// The feed with 1,000 laid-out activities of mixed kinds, scrolled by one screen per frame (cell reuse, layouts
// already made, the whole window rendered at scale 2), and a note's detail opened with 200 comments to its first
// frame. The phone is offline: nothing here waits for a service.
#include "bench/BenchEnvironment.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"
#include "bench/ScrollFrames.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_feedbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  static QTemporaryDir sandbox;
  fnd::Sandbox::setRoot(sandbox.path());
  net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
  return instance;
}

const char* const kTexts[] = {
    "今天一起去看了电影，散场的时候下起了小雨。",
    "他做的番茄炒蛋，咸了一点，可是我全吃完了。第二次做的时候好多了，我们还一起洗了碗，聊到很晚才睡。",
    "{url:http://korrin.test/a,text:这家店} 明天再去一次 [微笑]",
    ("国庆去海边，风很大，我们的照片都是头发乱飞的样子。晚上在沙滩上放了烟花，她说这是今年最开心的一天，"
     "我也是。回来的路上堵了三个小时，可是一点也不觉得累。"),
};

// 1,000 activities newest first, one a few hours apart: notes of several lengths, anniversaries, date plans
// and kinds this version does not know.
QJsonArray activities() {
  QJsonArray list;
  const qint64 start = 1700000000;
  for (int i = 0; i < 1000; ++i) {
    const qint64 when = start - qint64(i) * 5 * 3600;
    QJsonObject content{{"id", i + 1}, {"last_update_timestamp", when}, {"event_happen_datetime", when}};
    int type = 1;
    if (i % 10 == 7) {
      type = 2;
      content.insert("description", "在一起的纪念日");
      content.insert("date", 16000 + i);
    } else if (i % 10 == 9) {
      type = 4;
      content.insert("theme", QJsonArray{"看电影"});
      content.insert("remark", "早点到");
    } else if (i % 50 == 3) {
      type = 99;
    } else {
      content.insert("resource_type", 1);
      content.insert("emotion", i % 6);
      content.insert("resource", QJsonObject{{"content", kTexts[i % 4]}});
    }
    list.append(QJsonObject{{"id", i + 1},
                            {"content_id", i + 1},
                            {"content_type", type},
                            {"operation", 1},
                            {"last_update_timestamp", when},
                            {"content", content}});
  }
  return list;
}

void BM_FeedScrollOneScreenPerFrame(benchmark::State& state) {
  app();
  ui::Screen::mainScreen().reset();
  KRUserInfo::shareInfo()->setQuoteEnable(false);
  (void)KRCacheManager::shareManager()->writeToCache(activities(), KRCacheManager::KRCacheTypeFeed,
                                                     QJsonObject{{"id", QJsonValue()}});
  auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
  auto feed = std::make_shared<KRFeedViewController>();
  window->setRootViewController(feed);
  window->makeKeyAndVisible();
  if (!feed->readFeedCache()) {
    state.SkipWithError("no feed cache");
    return;
  }
  const auto& table = feed->tableView();
  bench_scroll::scrollOneScreenPerFrame(state, *window, *table, 667);
  state.counters["rows"] = static_cast<double>(feed->models().size());
  state.counters["visible_cells"] = static_cast<double>(table->visibleCells().size());
}
BENCHMARK(BM_FeedScrollOneScreenPerFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// From the tap's push to the first frame: the screen, its table source, 200 comments laid out and drawn.
void BM_DetailOpenWith200Comments(benchmark::State& state) {
  app();
  ui::Screen::mainScreen().reset();
  const KRRestNote note(QJsonObject{{"id", 1},
                                    {"resource_type", 1},
                                    {"event_happen_datetime", 1700000000},
                                    {"resource", QJsonObject{{"content", kTexts[3]}}}});
  std::vector<std::shared_ptr<KRRestComment>> comments;
  for (int i = 0; i < 200; ++i) {
    comments.push_back(std::make_shared<KRRestComment>(QJsonObject{{"id", i + 1},
                                      {"content", kTexts[i % 3]},
                                      {"type", 1},
                                      {"comment_to_note_id", 1},
                                      {"create_timestamp", 1700000000 + i * 60}}));
  }
  auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
  window->makeKeyAndVisible();
  for (auto _ : state) {
    auto detail =
        std::make_shared<KRNoteDetailViewController>(KRLayoutManager::shareManager()->layoutWithDetailNoteModel(note));
    window->setRootViewController(detail);
    auto& list = detail->dataSourceAndDelegate()->comments();
    for (const auto& comment : comments) list.push_back(KRLayoutManager::shareManager()->layoutWithCommentModel(*comment));
    detail->tableView()->reloadData();
    const QImage frame = window->renderImage();
    benchmark::DoNotOptimize(frame.constBits());
    state.PauseTiming();
    window->setRootViewController(nullptr);
    detail.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DetailOpenWith200Comments)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
