/*
 * Turns the distance between two fingers into a scale relative to the distance when the second one
 * landed. Each move updates scale and velocity first and then the state, so actions read current
 * values.
 */
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Views/View.h"

#include <cmath>

namespace ui {

double PinchGestureRecognizer::spread() const {
  if (numberOfTouches() < 2) {
    return 0;
  }
  const Point a = locationOfTouch(0, nullptr);
  const Point b = locationOfTouch(1, nullptr);
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Moves the baseline so that later moves continue from the given scale: at a spread of 300, a
// scale of 2 sets it to 150, and a spread of 330 then gives 2.2.
void PinchGestureRecognizer::setScale(double scale) {
  const double s = spread();
  if (scale > 0 && s > 0) {
    startSpread_ = s / scale;
  }
  scale_ = scale;
}

Point PinchGestureRecognizer::startLocationInView(const View* view) const {
  return view ? view->convertPointFromView(start_, nullptr) : start_;
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
  if (numberOfTouches() > 2) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  if (numberOfTouches() == 2) {
    start_ = locationInView(nullptr);
    startSpread_ = spread();
    scale_ = 1;
    lastTime_ = now();
  }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
  const double s = spread();
  // Covers fewer than two touches too, whose spread is 0, and keeps the division below valid.
  if (s <= 0 || startSpread_ <= 0) {
    return;
  }
  const double next = s / startSpread_;
  const double dt = now() - lastTime_;
  // With no time passed, the previous velocity stands.
  if (dt > 0) {
    velocity_ = (next - scale_) / dt;
  }
  lastTime_ = now();
  scale_ = next;
  if (state() == GestureRecognizerState::Possible) {
    // Counts both ways: from 100, either 105 or 95 begins the pinch.
    if (std::abs(s - startSpread_) >= 5) {
      setState(GestureRecognizerState::Began);
    }
  } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Changed);
  }
}

// One finger lifting is enough to end it.
void PinchGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
  if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

void PinchGestureRecognizer::reset() {
  GestureRecognizer::reset();
  scale_ = 1;
  velocity_ = 0;
  startSpread_ = 0;
}

}  // namespace ui
