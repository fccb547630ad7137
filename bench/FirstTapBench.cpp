// A tap's answer on the real program in a window, signed in against the stand-ins: from the press of a click on
// 发现's first row (a web page) to the first frame the window shows after it ("first_tap_ms", the iteration's
// time: the first web page of a start, which finds the web engine not yet opened), then the same after going back
// ("later_tap_ms", the engine open). "first_settled_ms" is the time to the last frame of the first opening, the
// page shown and nothing moving. Each iteration is a new start of the program; the click is the X server's, as a
// person's pointer makes it, and the times are the program's own (its frame log, app/FrameLog.h). Goal: every tap
// answered within 0.1 s, the first of its kind included. Runs on DISPLAY, or on an Xvfb of its own when none is
// set; needs xdotool.
#include "bench/BenchEnvironment.h"
#include "bench/TapTiming.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

namespace {

// Window points of the main interface (375 by 667): the 发现 tab, its first row, the navigation bar's back.
constexpr int kDiscoverTab[] = {262, 640};
constexpr int kFirstRow[] = {187, 100};
constexpr int kBack[] = {22, 42};

void BM_FirstWebPageTap(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "korrin_bench_firsttapbench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  QString failure;
  bench::SignedInPhone phone(&failure);
  const bench::XDisplay display;
  if (!bench::readyOrSkip(state, failure, display)) {
    return;
  }
  int run = 0;
  std::vector<double> later;
  std::vector<double> settled;
  for (auto _ : state) {
    bench::PhoneProcess process(phone, display, ++run, true);
    bench::TapLog log;
    // Signed in, the start's own frames over.
    if (!bench::waitFor([&] { return !process.running() || process.connectedTo(phone.chatPort()); }, 60) ||
        !log.settle(process, 2, 30)) {
      state.SkipWithError("the phone did not come to rest signed in");
      return;
    }
    if (!bench::click(display, process, log, kDiscoverTab) || !log.settle(process, 1, 15)) {
      state.SkipWithError("the 发现 tab did not come to rest");
      return;
    }
    const auto press = bench::click(display, process, log, kFirstRow);
    if (!press || !log.settle(process, 2, 60)) {
      state.SkipWithError("the first web page did not come to rest");
      return;
    }
    const auto answer = log.firstFrameAfter(*press);
    if (!answer) {
      state.SkipWithError("no frame answered the tap");
      return;
    }
    state.SetIterationTime(double(*answer - *press) / 1e9);
    settled.push_back(double(log.frames.back() - *press) / 1e6);

    if (!bench::click(display, process, log, kBack) || !log.settle(process, 1, 15)) {
      state.SkipWithError("the web page's back did not come to rest");
      return;
    }
    const auto again = bench::click(display, process, log, kFirstRow);
    if (!again || !log.settle(process, 2, 60) || !log.firstFrameAfter(*again)) {
      state.SkipWithError("the web page's second opening did not come to rest");
      return;
    }
    later.push_back(double(*log.firstFrameAfter(*again) - *again) / 1e6);
  }
  state.counters["later_tap_ms"] = bench::median(later);
  state.counters["first_settled_ms"] = bench::median(settled);
}

// Three starts: every first opening after a start is slow, not one in a few.
BENCHMARK(BM_FirstWebPageTap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
