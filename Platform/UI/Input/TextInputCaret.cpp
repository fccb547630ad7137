#include "Platform/UI/Input/TextInputCaret.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Views/View.h"

#include <algorithm>
#include <cmath>

namespace ui {

TextInputCaret::~TextInputCaret() { stop(); }

void TextInputCaret::start(const std::shared_ptr<View>& view) {
  view_ = view;
  running_ = true;
  restart();
}

void TextInputCaret::restart() {
  if (!running_) {
    return;
  }
  since_ = fnd::Clock::now();
  schedule();
  if (auto v = view_.lock()) {
    v->setNeedsDisplay();
  }
}

void TextInputCaret::stop() {
  running_ = false;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

bool TextInputCaret::isVisible() const {
  if (!running_) {
    return false;
  }
  // A hair of slack: the clock's rounding at a flip must not land on the side the timer did not redraw for.
  const double elapsed = fnd::Clock::now() - since_ + 1e-9;
  return std::fmod(std::max(elapsed, 0.0), 2 * kPhase) < kPhase;
}

void TextInputCaret::schedule() {
  if (timer_) {
    timer_->invalidate();
  }
  // The flips are counted from the last keystroke, so the timer starts over with it.
  timer_ = fnd::Timer::scheduledTimer(kPhase, view_.lock(), true, [weak = view_](fnd::Timer&) {
    if (auto v = weak.lock()) {
      v->setNeedsDisplay();
    }
  });
}

}  // namespace ui
