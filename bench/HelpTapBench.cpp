// 设置 → 使用帮助 on the real program in a window, signed in against the stand-ins: from the press of a click on the
// help row (the service's help page in the in-app browser) to the first frame the window shows after it. The
// iteration's time is the first help tap of a start; "slide_wait_ms" the longest the window then went without a
// frame while the page's screen slid in (0.35 s from that first frame), "slide_frames" the frames it drew then
// (some 21 at 60 Hz); "later_tap_ms" and "later_slide_wait_ms" the same after going back and tapping again;
// "feedback_tap_ms" the row below it (意见反馈, a page of our own) for comparison. BM_HelpTap opens it as the
// start's first web page (the web engine not yet opened); BM_HelpTapAfterAWebPage after 发现's first page was
// opened and left (the engine open). Each iteration is a new start of the program; the click is the X server's and
// the times are the program's own (its frame log, app/FrameLog.h). Medians over the starts. Goal: every tap
// answered within 0.1 s, the first of its kind included, and no frame of its slide missed for as long. Runs on
// DISPLAY, or on an Xvfb of its own when none is set; needs xdotool.
#include "bench/BenchEnvironment.h"
#include "bench/TapTiming.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

namespace {

// Window points of the main interface (375 by 667): tabs, rows and the navigation bar's back.
constexpr int kDiscoverTab[] = {262, 640};
constexpr int kDiscoverFirstRow[] = {187, 100};
constexpr int kSettingsTab[] = {337, 640};
constexpr int kHelpRow[] = {187, 302};
constexpr int kFeedbackRow[] = {187, 346};
constexpr int kBack[] = {22, 42};

void helpTaps(benchmark::State& state, bool webPageFirst) {
  static int argc = 1;
  static char name[] = "korrin_bench_helptapbench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  QString failure;
  bench::SignedInPhone phone(&failure);
  const bench::XDisplay display;
  if (!bench::readyOrSkip(state, failure, display)) {
    return;
  }
  int run = 0;
  std::vector<double> slideWait;
  std::vector<double> slideFrames;
  std::vector<double> later;
  std::vector<double> laterSlideWait;
  std::vector<double> feedback;
  for (auto _ : state) {
    bench::PhoneProcess process(phone, display, ++run, true);
    bench::TapLog log;
    // Signed in, the start's own frames over.
    if (!bench::waitFor([&] { return !process.running() || process.connectedTo(phone.chatPort()); }, 60) ||
        !log.settle(process, 2, 30)) {
      state.SkipWithError("the phone did not come to rest signed in");
      return;
    }
    const auto step = [&](const int (&at)[2], double quiet, double limit) {
      return bench::timedTap(display, process, log, at, quiet, limit);
    };
    if (webPageFirst && (!step(kDiscoverTab, 1, 15) || !step(kDiscoverFirstRow, 2, 60) || !step(kBack, 1, 15))) {
      state.SkipWithError("发现's first page did not open and close");
      return;
    }
    if (!step(kSettingsTab, 1, 15)) {
      state.SkipWithError("the 设置 tab did not come to rest");
      return;
    }
    const auto first = step(kHelpRow, 2, 60);
    if (!first) {
      state.SkipWithError("the help page did not open, or did not come to rest");
      return;
    }
    state.SetIterationTime(first->firstMs / 1e3);
    slideWait.push_back(first->longestWaitMs);
    slideFrames.push_back(first->frames);
    const auto again = step(kBack, 1, 15) ? step(kHelpRow, 2, 60) : std::nullopt;
    const auto other = again && step(kBack, 1, 15) ? step(kFeedbackRow, 1, 15) : std::nullopt;
    if (!again || !other) {
      state.SkipWithError("the help page's second opening or the feedback page did not come to rest");
      return;
    }
    later.push_back(again->firstMs);
    laterSlideWait.push_back(again->longestWaitMs);
    feedback.push_back(other->firstMs);
  }
  state.counters["slide_wait_ms"] = bench::median(slideWait);
  state.counters["slide_frames"] = bench::median(slideFrames);
  state.counters["later_tap_ms"] = bench::median(later);
  state.counters["later_slide_wait_ms"] = bench::median(laterSlideWait);
  state.counters["feedback_tap_ms"] = bench::median(feedback);
}

void BM_HelpTap(benchmark::State& state) { helpTaps(state, false); }
void BM_HelpTapAfterAWebPage(benchmark::State& state) { helpTaps(state, true); }

// Several starts each: every first opening after a start counts, not one in a few.
BENCHMARK(BM_HelpTap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_HelpTapAfterAWebPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

}  // namespace
