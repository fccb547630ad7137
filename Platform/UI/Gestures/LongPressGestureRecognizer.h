#pragma once

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"

namespace ui {

// Begins once fingers have stayed down for the minimum duration (on the clock) without moving further than
// the allowable movement; changes as they move, ends when they lift.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  ~LongPressGestureRecognizer() override;

  [[nodiscard]] double minimumPressDuration() const { return minimumDuration_; }
  void setMinimumPressDuration(double seconds) { minimumDuration_ = seconds; }
  [[nodiscard]] int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n > 0 ? n : 1; }
  [[nodiscard]] double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  void cancelTimer();

  double minimumDuration_ = 0.5;
  int touchesRequired_ = 1;
  double allowableMovement_ = 10;
  Point start_;
  fnd::RunLoop::TaskId timer_ = 0;
};

}  // namespace ui
