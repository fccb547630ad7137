// A tree screen's layout cost with the real fonts at width 375: 500 bud cards (text, emoticons, pictures and
// sub-buds) against their floor, the same text runs measured by the same cached advances alone; and the steps every
// bud card takes besides measuring, each alone.
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestSubBud.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_communitylayoutbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

const QStringList& sentences() {
  static const QStringList list{
      QString::fromUtf8("楼主说得对，我们也是异地三年终于在一起了[/开心]"),
      QStringLiteral("Same here, we met on a train and never looked back."),
      QString::fromUtf8("哈哈哈哈[/大笑][/大笑] 太真实了"),
      QString::fromUtf8("周末去海边拍照，顺便看日落。这次一定要早点出发，不然又要堵车了。"),
      QString::fromUtf8("抱抱[/拥抱]\n会好起来的"),
  };
  return list;
}

QJsonObject user(int i) {
  return QJsonObject{{"id", 1000 + i % 40},
                     {"gender", 1 + i % 2},
                     {"pre", QString::fromUtf8("甜")},
                     {"suf", QString::fromUtf8("心%1").arg(i % 40)},
                     {"tarno_lover_id", 500 + i % 20},
                     {"avatar", QJsonObject{{"host", "media.example"}, {"path", QString("a%1.jpg").arg(i % 40)}}}};
}

// 500 buds of one tree: one to four sentences, every fourth with pictures, most with a few sub-buds.
std::vector<std::shared_ptr<OMRestBud>> buds() {
  std::vector<std::shared_ptr<OMRestBud>> out;
  std::srand(11);
  for (int i = 0; i < 500; ++i) {
    QString text;
    const int parts = 1 + std::rand() % 4;
    for (int p = 0; p < parts; ++p) text += sentences()[std::rand() % sentences().size()];
    QJsonObject json{{"id", 70000 + i},
                     {"level", i + 1},
                     {"content", text},
                     {"praise_count", i % 9},
                     {"create_timestamp", 1699990000 - i * 600},
                     {"to_post_id", 31},
                     {"user", user(i)}};
    if (i % 4 == 3) {
      QJsonArray images;
      for (int k = 0; k < 1 + i % 9; ++k) {
        images.append(QJsonObject{
            {"host", "media.example"}, {"path", QString("p%1.jpg").arg(k)}, {"width", 640}, {"height", 480}});
      }
      json.insert("resource_type", images.size() == 1 ? 1 : 2);
      json.insert("resource", images.size() == 1 ? images.first() : QJsonValue(QJsonObject{{"images", images}}));
    }
    QJsonArray subs;
    for (int s = 0; s < i % 5; ++s) {
      subs.append(QJsonObject{{"id", 900000 + i * 10 + s},
                              {"content", sentences()[(i + s) % sentences().size()]},
                              {"to_sub_comment_id", s > 0 ? 900000 + i * 10 + s - 1 : 0},
                              {"create_timestamp", 1699990000 - s * 60},
                              {"user", user(i + s)}});
    }
    json.insert("sub_comments", subs);
    json.insert("sub_comment_count", subs.size() + (i % 3));
    auto bud = std::make_shared<OMRestBud>(json);
    bud->setPost_owner_lover_id(QJsonValue(500));
    out.push_back(bud);
  }
  return out;
}

void setUp() {
  app();
  static QTemporaryDir sandbox;
  fnd::Sandbox::setRoot(sandbox.path());
  ui::Screen::mainScreen().configure({375, 667}, 2);
}

void BM_LayoutTreeOf500Buds(benchmark::State& state) {
  setUp();
  const auto list = buds();
  const auto manager = KRLayoutManager::shareManager();
  for (auto _ : state) {
    for (const auto& bud : list) benchmark::DoNotOptimize(manager->layoutWithBudModel(*bud, true));
  }
}
BENCHMARK(BM_LayoutTreeOf500Buds)->Unit(benchmark::kMillisecond)->MinTime(2);

// The floor: the runs those cards end with, each measured with its font by the provider the layout uses.
void BM_MeasureSameRunsFloor(benchmark::State& state) {
  setUp();
  const auto manager = KRLayoutManager::shareManager();
  struct Run {
    QString text;
    ui::Font font;
  };
  std::vector<Run> runs;
  for (const auto& bud : buds()) {
    const auto info = manager->layoutWithBudModel(*bud, true);
    for (const auto& item : info->items()) {
      if (const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item))
        runs.push_back({text->text(), text->font()});
    }
  }
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  for (auto _ : state) {
    for (const Run& run : runs) benchmark::DoNotOptimize(metrics.width(run.text, run.font));
  }
  state.counters["runs"] = double(runs.size());
}
BENCHMARK(BM_MeasureSameRunsFloor)->Unit(benchmark::kMillisecond)->MinTime(2);

// Steps a bud card takes besides measuring, each alone: the copy of the bud the card keeps (its sub-buds and
// users with it), and the time texts of the bud and its sub-buds. Their sum with the floor bounds how close the
// layout can come to the floor while a card keeps a copy of its bud.
void BM_StepCopyAlone(benchmark::State& state) {
  setUp();
  const auto list = buds();
  for (auto _ : state) {
    for (const auto& bud : list) benchmark::DoNotOptimize(bud->copy());
  }
}
BENCHMARK(BM_StepCopyAlone)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_StepTimeTextsAlone(benchmark::State& state) {
  setUp();
  std::vector<qint64> stamps;
  for (const auto& bud : buds()) {
    stamps.push_back(fnd::integerValueOf(bud->create_timestamp()));
    for (const auto& sub : bud->sub_comments()) stamps.push_back(fnd::integerValueOf(sub->create_timestamp()));
  }
  for (auto _ : state) {
    for (const qint64 stamp : stamps) benchmark::DoNotOptimize(Tools::translateTimestampToRelativeTime(stamp));
  }
}
BENCHMARK(BM_StepTimeTextsAlone)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
