#pragma once

// Scrolling a list by one screen per frame and drawing the whole window each time, as the scrolling benchmarks
// all time it: the offset wraps to the top past the end, and the first frame is drawn before timing starts.
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace bench_scroll {

inline void scrollOneScreenPerFrame(benchmark::State& state, ui::Window& window, ui::ScrollView& list,
                                    double screen) {
  (void)window.renderImage();
  const double end = list.contentSize().height - screen;
  double y = 0;
  for (auto _ : state) {
    y += screen;
    if (y > end) {
      y = 0;
    }
    list.setContentOffset({0, y});
    const QImage frame = window.renderImage();
    benchmark::DoNotOptimize(frame.constBits());
  }
}

}  // namespace bench_scroll
