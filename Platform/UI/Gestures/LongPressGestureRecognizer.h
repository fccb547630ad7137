#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/TouchTimer.h"

namespace ui {

// Begins once fingers have stayed down for the minimum duration without moving further than the allowable
// movement, judged on the times the touches carry (a lift made sooner but delivered late is no long press);
// changes as they move, ends when they lift.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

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
  void timeReached(double time) override { timer_.reach(time); }

 private:
  double minimumDuration_ = 0.5;
  int touchesRequired_ = 1;
  double allowableMovement_ = 10;
  Point start_;
  TouchTimer timer_;
};

}  // namespace ui
