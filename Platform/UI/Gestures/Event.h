#pragma once

#include "Platform/UI/Gestures/Touch.h"

namespace ui {

// A touch event: every finger on the screen at one moment, with the time of the change.
class Event final {
 public:
  Event(TouchSet touches, double timestamp) : touches_(std::move(touches)), timestamp_(timestamp) {}

  [[nodiscard]] const TouchSet& allTouches() const { return touches_; }
  [[nodiscard]] double timestamp() const { return timestamp_; }
  [[nodiscard]] TouchSet touchesForView(const View* view) const;
  [[nodiscard]] TouchSet touchesForGestureRecognizer(const GestureRecognizer* recognizer) const;

 private:
  TouchSet touches_;
  double timestamp_ = 0;
};

}  // namespace ui
