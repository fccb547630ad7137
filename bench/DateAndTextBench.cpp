// Hot paths of list screens: day numbers and lunar texts per row, relative times, regex look-ups.
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSString+Regex.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/TimeZone.h"

#include <benchmark/benchmark.h>

namespace {

void setUp() {
  fnd::TimeZone::setCurrent("Asia/Shanghai");
  fnd::Locale::setCurrent(fnd::Locale("zh_CN"));
}

void DayNumberOfAnInstant(benchmark::State& state) {
  setUp();
  double t = 1425225600;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NSDate_Extension::dateToDateNumber(fnd::Date(t)));
    t += 3600;
  }
}
BENCHMARK(DayNumberOfAnInstant);

void LocalMidnightOfADayNumber(benchmark::State& state) {
  setUp();
  int n = 16000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NSDate_Extension::dateNumberToTimestamp(n++));
  }
}
BENCHMARK(LocalMidnightOfADayNumber);

void LunarText(benchmark::State& state) {
  setUp();
  double t = 1425225600;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NSDate_Extension::toLunar(fnd::Date(t)));
    t += 86400;
  }
}
BENCHMARK(LunarText);

void DateText(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    benchmark::DoNotOptimize(NSDate_Extension::getDateTimeString(fnd::Date(1425225600)));
  }
}
BENCHMARK(DateText);

void RangeOfRegex(benchmark::State& state) {
  const QString text = QString::fromUtf8("今天去了 http://example.com/a/b?c=d 看看[微笑]");
  for (auto _ : state) {
    benchmark::DoNotOptimize(NSString_Regex::rangeOfRegex(text, QStringLiteral("https?://[\\w./?=&-]+")));
  }
}
BENCHMARK(RangeOfRegex);

}  // namespace
