// The memories over a large store: 20,000 notes over five years. Redrawing the calendar's month (every tile's
// count and mark from the store), reading one day's list with its laid-out cards, and one search page over all
// notes.

#include "bench/BenchEnvironment.h"
#include "bench/BenchSession.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/memories/KRMemoryOneDayDataSource.h"
#include "Classes/memories/KRMemoryQueries.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Libraries/calendar-picker/KRCalendarPicker.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

// At 20,000 notes over 1,825 days, notes lie 7,884 seconds apart, so a day holds about eleven of
// them.
constexpr int kNotes = 20000;
constexpr int kDays = 5 * 365;
// Both the frozen clock and the newest day derive from this moment, so the data has the same dates
// in each run.
constexpr qint64 kNow = 1700000000;

struct StoreAnswers final : KRCalendarPickerDataSourceProtocol {
  // Counts only the event queries, not the mark queries, so the benchmark can tell that a redraw
  // really reached the store.
  int asked = 0;
  int calendarPickerNumberOfEventsForDate(KRCalendarPicker&, const fnd::Date& date, int) override {
    ++asked;
    return KRMemoryQueries::eventsOnDay(date);
  }
  int calendarPickerMarkTypeForDate(KRCalendarPicker&, const fnd::Date& date, int) override {
    return KRMemoryQueries::markTypeForDate(date);
  }
};

struct Store {
  QTemporaryDir dir;
  int lastDay = 0;
  Store() {
    // The clock and the sandbox root are set before sign-in and before the store engine is first
    // used here, so the later steps work from the fixed time and the temporary folder.
    fnd::Clock::useVirtual(double(kNow));
    fnd::Sandbox::setRoot(dir.path());
    bench::signInCouple();
    lastDay = NSDate_Extension::dateToDateNumber(fnd::Date(double(kNow)));
    const qint64 first = NSDate_Extension::dateNumberToTimestamp(lastDay - kDays);
    KRStoreRows rows;
    rows.reserve(kNotes + kDays / 30);
    for (int i = 1; i <= kNotes; ++i) {
      auto n = std::make_shared<KRNote>();
      n->setId(i);
      // The cast comes first because the product outgrows 32 bits from note 14 on. Ids rise with
      // time: note 1 is the oldest, and note 20,000 falls exactly kDays × 86,400 seconds after
      // `first`.
      n->setEvent_happen_datetime(first + qint64(i) * kDays * 86400 / kNotes);
      n->setType(10);
      n->setResource_type(1);
      n->setStatus(i % 50 == 0 ? 25 : 10);
      n->setOwner_user_id(1001);
      const QString text = QStringLiteral("第%1条 今天一起去看海 a few words of text").arg(i);
      // The text enters the JSON unescaped, so it must stay free of quotes and backslashes.
      n->setResource(QStringLiteral("{\"content\":\"%1\"}").arg(text));
      n->setContent(text);
      rows.push_back(std::move(n));
    }
    for (int d = 0; d < kDays; d += 30) {
      auto f = std::make_shared<KRFavorite>();
      f->setId(d + 1);
      f->setDate(lastDay - d);
      f->setType(53);
      f->setStatus(10);
      f->setDesc(QStringLiteral("纪念"));
      rows.push_back(std::move(f));
    }
    KRStoreEngine::shareInstance()->insertModels(rows);
  }
  // This body runs before `dir` is destroyed, so the database is closed before its folder is
  // removed.
  ~Store() {
    if (auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    KRUserInfo::shareInfo()->clear();
  }
};

// Held by pointer so that main can end it at a chosen moment; a function-local static would last
// until exit.
std::unique_ptr<Store> theStore;

// The first benchmark to run pays for the filling, ahead of its timed loop; later ones and
// repetitions share the same rows.
Store& store() {
  if (!theStore) theStore = std::make_unique<Store>();
  return *theStore;
}

void BM_MonthRedrawFromTheStore(benchmark::State& state) {
  auto& s = store();
  ui::Screen::mainScreen().configure(ui::Screen::defaultSize(), 2);
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  auto picker = KRCalendarPicker::create(ui::Rect(0, 64, 375, 253));
  window->addSubview(picker);
  auto answers = std::make_shared<StoreAnswers>();
  picker->setDataSource(answers);
  // A month about 400 days back lies well inside the five years, so its days all have notes to
  // count.
  picker->setDate(NSDate_Extension::dateFromNumber(s.lastDay - 400), KRCalendarPickerStateMonth, false, false);
  // Lets work queued by the setup run before timing starts.
  fnd::RunLoop::main().advance(1);
  for (auto _ : state) {
    answers->asked = 0;
    picker->updateStateAnimated(false, false);
    // Dots may be filled in on the next turn of the loop: virtual time, so nothing waits.
    fnd::RunLoop::main().advance(0.02);
    // The shortest month has 28 days; fewer questions mean the redraw skipped the store, and its
    // time would be meaningless.
    if (answers->asked < 28) {
      state.SkipWithError("the month was not asked for its counts");
      break;
    }
  }
}
BENCHMARK(BM_MonthRedrawFromTheStore)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_OpenADaysList(benchmark::State& state) {
  auto& s = store();
  int day = s.lastDay - 700;
  for (auto _ : state) {
    auto model = KRMemoryOneDayDataSource::read(day);
    benchmark::DoNotOptimize(model.content.size());
    // Walks 701 different days, from 700 days back through the last, then starts over, so
    // successive reads differ.
    day = day == s.lastDay ? s.lastDay - 700 : day + 1;
  }
}
BENCHMARK(BM_OpenADaysList)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_SearchAllNotes(benchmark::State& state) {
  (void)store();
  // Only note 7 contains this text, as "第17条" has a 1 after 第. It is dated 55,188 seconds after
  // the first day's start.
  for (auto _ : state) {
    // A text near the oldest notes: the newest-first scan goes through nearly the whole table.
    const auto page = KRMemoryQueries::search(QStringLiteral("第7条 "), 0);
    benchmark::DoNotOptimize(page.size());
  }
}
BENCHMARK(BM_SearchAllNotes)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt picks its platform while this object is built, so the variable is set first; a value
  // already in the environment is kept.
  QGuiApplication app(argc, argv);
  return bench::runThenEnd(argc, argv, [] { theStore.reset(); });
}
