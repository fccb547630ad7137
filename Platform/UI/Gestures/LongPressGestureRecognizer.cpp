#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"

#include <cmath>

namespace ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer() {
  if (timer_ != 0) {
    fnd::RunLoop::main().cancel(timer_);
    timer_ = 0;
  }
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
  if (state() != GestureRecognizerState::Possible) {
    return;
  }
  if (numberOfTouches() > std::size_t(touchesRequired_)) {
    cancelTimer();
    setState(GestureRecognizerState::Failed);
    return;
  }
  start_ = locationInView(nullptr);
  if (numberOfTouches() == std::size_t(touchesRequired_)) {
    cancelTimer();
    timer_ = fnd::RunLoop::main().postAfter(minimumDuration_, [weak = weak_from_this()] {
      if (auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock())) {
        self->timer_ = 0;
        if (self->state() == GestureRecognizerState::Possible && self->numberOfTouches() > 0) {
          self->setState(GestureRecognizerState::Began);
        }
      }
    });
  }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
  if (state() == GestureRecognizerState::Possible) {
    const Point p = locationInView(nullptr);
    if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
      cancelTimer();
      setState(GestureRecognizerState::Failed);
    }
  } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
  cancelTimer();
  if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  cancelTimer();
}

}  // namespace ui
