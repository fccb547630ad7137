// The calendar picker's costs on a 375 × 667 screen at scale 2: moving one month forward (new grid, tiles from
// the pool, dots and marks from a data source that answers from memory, and a full render of the window), and
// one frame of the animated fold from the month grid into the week row.
#include "Libraries/calendar-picker/KRCalendarPicker.h"
#include "Libraries/calendar-picker/KRCalendarSkin.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Each benchmark builds its own Scene, whose constructor sets a virtual clock, the screen and the
// skin's providers, then creates the picker in a window and gives it a data source. The benchmarks
// drive the main run loop by hand, so a step happens when they drain or advance it, and end each
// measured step by rendering the window to an image.
QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_calendarbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

// Answers go by the day of the month alone, so the same days are marked in whichever month is
// shown: the 22nd has 3 events, the 25th mark type 4, and a day in neither map gets 0.
struct MemorySource final : KRCalendarPickerDataSourceProtocol {
  std::map<int, int> events{{3, 1}, {9, 2}, {18, 1}, {22, 3}};
  std::map<int, int> marks{{14, 1}, {25, 4}};
  int calendarPickerNumberOfEventsForDate(KRCalendarPicker& picker, const fnd::Date& date, int) override {
    const auto it = events.find(picker.calendar().components(date).day);
    return it == events.end() ? 0 : it->second;
  }
  int calendarPickerMarkTypeForDate(KRCalendarPicker& picker, const fnd::Date& date, int) override {
    const auto it = marks.find(picker.calendar().components(date).day);
    return it == marks.end() ? 0 : it->second;
  }
};

struct Scene {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  KRCalendarPicker::Ptr picker;
  std::shared_ptr<MemorySource> source = std::make_shared<MemorySource>();

  Scene() {
    (void)app();
    // A fixed time, 14 November 2023 in UTC, keeps the run independent of the day it is started
    // on.
    fnd::Clock::useVirtual(1700000000.0);
    ui::Screen::mainScreen().configure(ui::Screen::defaultSize(), 2);
    // One colour for every key, and plain squares as images: 22 x 22 for the birthday mark, 6 x 6
    // for any other key.
    KRCalendarSkin::setProviders(
        [](const QString&) -> std::optional<ui::Color> { return ui::Color::fromHex(0xFF7EA0); },
        [](const QString& key) -> ui::Image::Ptr {
          if (key == QLatin1String("kMemoryCalendarBirthdayMarkImage")) {
            return ui::Image::imageWithColor(ui::Color::fromHex(0xFFB300), {22, 22});
          }
          return ui::Image::imageWithColor(ui::Color::fromHex(0xB0B0B0), {6, 6});
        });
    window->makeKeyAndVisible();
    picker = KRCalendarPicker::create(ui::Rect(0, 20, 375, 0));
    window->addSubview(picker);
    picker->setDataSource(source);
    settle();
  }
  ~Scene() {
    // The providers belong to the class, not to this picker, so they would otherwise outlast the
    // scene.
    KRCalendarSkin::setProviders({}, {});
  }
  static void settle() { fnd::RunLoop::main().advance(1); }
};

void BM_MonthForward(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    // Each round starts from the month the last one reached, so the picker keeps moving forward
    // and does not redraw one month.
    scene.picker->setDate(scene.picker->currentProvider()->dateForNextAnimation(), KRCalendarPickerStateMonth, false,
                          false);
    fnd::RunLoop::main().drain();
    benchmark::DoNotOptimize(scene.window->renderImage());
  }
}
BENCHMARK(BM_MonthForward)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_FoldAnimationFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    state.PauseTiming();
    // Untimed preparation: back to the month grid without animation, then 0.15 s into a new fold.
    scene.picker->setState(KRCalendarPickerStateMonth, false);
    Scene::settle();
    scene.picker->setState(KRCalendarPickerStateWeek, true);
    fnd::RunLoop::main().advance(0.15);
    state.ResumeTiming();
    // Only this sixtieth of a second and the render after it are timed.
    fnd::RunLoop::main().advance(1.0 / 60);
    benchmark::DoNotOptimize(scene.window->renderImage());
    state.PauseTiming();
    // Lets the fold run out untimed, so the next round does not start in the middle of it.
    Scene::settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FoldAnimationFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
