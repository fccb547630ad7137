// Scrolling a 10,000-row table of text cells by one screen per frame: cell reuse, layout and drawing of the
// window at scale 2, as the list screens do.
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/Window.h"
#include "bench/ScrollFrames.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

using namespace ui;

namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_tablescrollbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

class Rows final : public TableViewDataSource, public TableViewDelegate {
 public:
  // Colour emoji come from a font of PNG bitmaps, which the font engine decodes as it draws them.
  bool withEmoji = false;
  int numberOfRowsInSection(TableView&, int) override { return 10000; }
  TableViewCell::Ptr cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
    auto cell = tv.dequeueReusableCellWithIdentifier(QStringLiteral("row"));
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, QStringLiteral("row"));
      cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    }
    cell->textLabel()->setText(QStringLiteral("第 %1 行 · Row %1").arg(p.row));
    cell->detailTextLabel()->setText(withEmoji ? QStringLiteral("今天一起去看了电影 🍿 and walked home")
                                               : QStringLiteral("今天一起去看了电影, and walked home"));
    return cell;
  }
  std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 60; }
};

void BM_ScrollOneScreenPerFrame(benchmark::State& state) {
  app();
  Screen::mainScreen().reset();
  auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));
  auto rows = std::make_shared<Rows>();
  rows->withEmoji = state.range(0) != 0;
  auto table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
  table->setDataSource(rows);
  table->setDelegate(rows);
  window->addSubview(table);
  window->makeKeyAndVisible();
  bench_scroll::scrollOneScreenPerFrame(state, *window, *table, 667);
  state.counters["visible_cells"] = static_cast<double>(table->visibleCells().size());
}
// Argument: 0 plain text rows, 1 rows with a colour emoji.
BENCHMARK(BM_ScrollOneScreenPerFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

namespace {

// The same scrolling without painting the window: what reuse and layout cost alone.
void BM_ScrollOneScreenPerFrameReuseOnly(benchmark::State& state) {
  app();
  Screen::mainScreen().reset();
  auto rows = std::make_shared<Rows>();
  auto table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
  table->setDataSource(rows);
  table->setDelegate(rows);
  table->layoutIfNeeded();
  const double screen = 667;
  const double end = table->contentSize().height - screen;
  double y = 0;
  for (auto _ : state) {
    y += screen;
    if (y > end) {
      y = 0;
    }
    table->setContentOffset({0, y});
    benchmark::DoNotOptimize(table->visibleCells().size());
  }
}
BENCHMARK(BM_ScrollOneScreenPerFrameReuseOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
