#include "Platform/UI/Gestures/SwipeGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
  if (numberOfTouches() > std::size_t(touchesRequired_)) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  start_ = locationInView(nullptr);
  // The events' own times: the loop may reach a quick stroke's moves late and all at once.
  startTime_ = event.timestamp();
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
  if (state() != GestureRecognizerState::Possible || numberOfTouches() != std::size_t(touchesRequired_)) {
    return;
  }
  const Point d = locationInView(nullptr) - start_;
  const double ax = std::abs(d.x);
  const double ay = std::abs(d.y);
  if (std::max(ax, ay) < kMinimumDistance) {
    return;
  }
  if (event.timestamp() - startTime_ > kMaximumDuration) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  unsigned dir = 0;
  // Mostly along one axis: the other moved at most half as far.
  if (ax >= ay && ay <= ax * 0.5) {
    dir = d.x > 0 ? SwipeGestureRecognizerDirectionRight : SwipeGestureRecognizerDirectionLeft;
  } else if (ay > ax && ax <= ay * 0.5) {
    dir = d.y > 0 ? SwipeGestureRecognizerDirectionDown : SwipeGestureRecognizerDirectionUp;
  }
  setState((dir & direction_) != 0 ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
  if (state() == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

}  // namespace ui
