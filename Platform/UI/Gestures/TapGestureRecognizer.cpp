/*
 * Counts whole taps, each lasting from the first finger down to the last finger up. A new touch
 * stops the run loop timeout, and the last lift either completes the series or starts the timeout
 * again, which fails the recogniser if no further tap comes. The tap count lives across these
 * calls until reset() clears it, while the finger peak starts afresh with each tap.
 */
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
std::size_t downCount(const TouchSet& touches) {
  return std::size_t(std::count_if(touches.begin(), touches.end(), [](const auto& t) {
    return t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled;
  }));
}
}  // namespace

TapGestureRecognizer::~TapGestureRecognizer() { cancelTimeout(); }

void TapGestureRecognizer::cancelTimeout() {
  if (timeout_ != 0) {
    fnd::RunLoop::main().cancel(timeout_);
    timeout_ = 0;
  }
}

void TapGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
  cancelTimeout();
  const std::size_t down = downCount(trackedTouches());
  // The peak is kept because fingers lift one by one: with two required, none is down at the last
  // lift, but a peak of 2 shows that both took part.
  mostTouches_ = std::max(mostTouches_, down);
  if (down > std::size_t(touchesRequired_)) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  if (down == 1) {
    start_ = locationInView(nullptr);
  }
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
  for (const auto& t : touches) {
    const Point p = t->locationInWindow();
    if (std::hypot(p.x - start_.x, p.y - start_.y) > kAllowableMovement) {
      setState(GestureRecognizerState::Failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
  // Counting goes by phase, as a touch is already marked Ended when this is called.
  if (downCount(trackedTouches()) > 0) {
    return;
  }
  if (mostTouches_ != std::size_t(touchesRequired_)) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  mostTouches_ = 0;
  if (++taps_ >= tapsRequired_) {
    setState(GestureRecognizerState::Ended);
    return;
  }
  // The weak pointer keeps a pending timeout from prolonging the recogniser's life. The id is
  // zeroed first because the task has already run and must not be cancelled later.
  timeout_ = fnd::RunLoop::main().postAfter(kTapInterval, [weak = weak_from_this()] {
    if (auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock())) {
      self->timeout_ = 0;
      if (self->state() == GestureRecognizerState::Possible) {
        self->setState(GestureRecognizerState::Failed);
      }
    }
  });
}

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  cancelTimeout();
  taps_ = 0;
  mostTouches_ = 0;
}

}  // namespace ui
