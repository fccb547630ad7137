#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"

namespace ui {

// Directions; the platform's values.
enum SwipeGestureRecognizerDirection : unsigned {
  SwipeGestureRecognizerDirectionRight = 1u << 0,
  SwipeGestureRecognizerDirectionLeft = 1u << 1,
  SwipeGestureRecognizerDirectionUp = 1u << 2,
  SwipeGestureRecognizerDirectionDown = 1u << 3,
};

// Recognises a quick stroke in one of the allowed directions: at least kMinimumDistance points within
// kMaximumDuration seconds by the touches' own times, mostly along one axis.
class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  static constexpr double kMinimumDistance = 40;
  static constexpr double kMaximumDuration = 0.5;

  [[nodiscard]] unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }
  [[nodiscard]] int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n > 0 ? n : 1; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;

 private:
  unsigned direction_ = SwipeGestureRecognizerDirectionRight;
  int touchesRequired_ = 1;
  Point start_;
  double startTime_ = 0;
};

}  // namespace ui
