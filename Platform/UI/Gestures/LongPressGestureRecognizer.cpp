/*
 * Recognises a hold by racing a timer against movement and lifts. The timer starts when the
 * required number of fingers is down and asks for Began; until then an extra finger, a drift or a
 * lift fails the gesture.
 */
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"

#include <cmath>

namespace ui {

void LongPressGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
  if (state() != GestureRecognizerState::Possible) {
    return;
  }
  if (numberOfTouches() > std::size_t(touchesRequired_)) {
    timer_.cancel();
    setState(GestureRecognizerState::Failed);
    return;
  }
  // Taken anew for each finger, because a joining finger shifts the centroid: from 100 to 150 when
  // a second lands at 200, which would look like movement.
  start_ = locationInView(nullptr);
  if (numberOfTouches() == std::size_t(touchesRequired_)) {
    timer_.start(event.timestamp(), minimumDuration_, [weak = weak_from_this()] {
      if (auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock())) {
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
    // Exactly the limit is still allowed: 6 across and 8 down make 10.
    if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
      timer_.cancel();
      setState(GestureRecognizerState::Failed);
    }
  } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Changed);
  }
}

// The first lift ends the press, even with other fingers down.
void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
  timer_.cancel();
  if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  timer_.cancel();
}

}  // namespace ui
