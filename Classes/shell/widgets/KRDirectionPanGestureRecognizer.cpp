/*
 * Decides a pan's direction from its velocity at the first move that has not failed, then ignores
 * later moves until the flag is set again. Each handler calls the base first, so state and
 * velocity already reflect the new touches.
 */
#include "Classes/shell/widgets/KRDirectionPanGestureRecognizer.h"

#include <cmath>

void KRDirectionPanGestureRecognizer::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
  ui::PanGestureRecognizer::touchesBegan(touches, event);
  firstRecognizer_ = true;
}

void KRDirectionPanGestureRecognizer::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
  ui::PanGestureRecognizer::touchesMoved(touches, event);
  if (state() == ui::GestureRecognizerState::Failed) {
    firstRecognizer_ = true;
    return;
  }
  if (!firstRecognizer_) {
    return;
  }
  const ui::Point v = velocityInView(nullptr);
  // The larger component wins: (30, -90) has ratio 3 and gives kUp, (-80, 20) gives kLeft. Testing
  // for zero first avoids the division.
  if (v.x == 0 || std::abs(v.y / v.x) > 1) {
    direction_ = v.y > 0 ? kDown : kUp;
  } else if (v.y == 0 || std::abs(v.x / v.y) > 1) {
    direction_ = v.x > 0 ? kRight : kLeft;
  }
  // An exact diagonal leaves the direction as it was, but still fixes it for this sequence.
  firstRecognizer_ = false;
}

void KRDirectionPanGestureRecognizer::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
  ui::PanGestureRecognizer::touchesEnded(touches, event);
  firstRecognizer_ = true;
}

void KRDirectionPanGestureRecognizer::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
  ui::PanGestureRecognizer::touchesCancelled(touches, event);
  firstRecognizer_ = true;
}
