#pragma once

// A screen left alone on the virtual clock, run as the desktop window runs it: the main loop sleeps until its next
// due entry (a timer, delayed work) or, while something asks for frames, the display's next beat; each such time is
// one wakeup, and a frame is drawn when one was asked. What a phone at rest costs, counted without real time.

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace korrintest {

struct RestCount {
  int wakeups = 0;
  int frames = 0;
  double seconds = 0;
  // On fnd::Clock.
  std::vector<double> frameTimes;
  [[nodiscard]] double wakeupsPerSecond() const { return seconds > 0 ? wakeups / seconds : 0; }
  [[nodiscard]] double framesPerSecond() const { return seconds > 0 ? frames / seconds : 0; }
};

inline RestCount restFor(const std::shared_ptr<ui::Window>& window, double seconds) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  constexpr double kBeat = 1.0 / 60;
  double asked = kNever;
  const int listener = ui::FrameScheduler::addListener([&](double notBefore) { asked = std::min(asked, notBefore); });
  auto& loop = fnd::RunLoop::main();
  loop.drain();
  (void)window->renderImage();
  asked = kNever;
  RestCount count;
  const double start = fnd::Clock::now();
  const double end = start + seconds;
  double lastFrame = start;
  for (;;) {
    loop.drain();
    const double now = fnd::Clock::now();
    if (now >= end) break;
    const bool moving = ui::Animator::shared().needsFrames();
    if (ui::FrameScheduler::needsFrame() || moving || asked <= now) {
      if (getenv("KR_REST_DEBUG")) fprintf(stderr, "frame %.4f abs %.4f mark=%d moving=%d asked=%d\n", now - start, now, int(ui::FrameScheduler::needsFrame()), int(moving), int(asked <= now));
      asked = kNever;
      (void)window->renderImage();
      ++count.frames;
      count.frameTimes.push_back(now);
      lastFrame = now;
    }
    const bool wantsFrame = ui::FrameScheduler::needsFrame() || ui::Animator::shared().needsFrames() || asked < kNever;
    const double frameAt = wantsFrame ? std::max({lastFrame + kBeat, asked == -kNever ? now : asked, now}) : kNever;
    const double next = std::min({loop.nextDueTime(), frameAt, end});
    if (next >= end) {
      loop.advance(end - now);
      break;
    }
    ++count.wakeups;
    loop.advance(std::max(0.0, next - now));
  }
  ui::FrameScheduler::removeListener(listener);
  count.seconds = fnd::Clock::now() - start;
  return count;
}

}  // namespace korrintest
