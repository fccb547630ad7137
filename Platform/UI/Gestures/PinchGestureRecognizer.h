#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"

namespace ui {

// Two fingers moving apart or together: the scale is their distance over the distance they started at
// (settable, usually back to 1 after applying it), the velocity is scale per second.
class PinchGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  [[nodiscard]] double scale() const { return scale_; }
  void setScale(double scale);
  [[nodiscard]] double velocity() const { return velocity_; }
  // Where the two fingers were centred when the second one landed, in a view (null: the window).
  [[nodiscard]] Point startLocationInView(const View* view) const;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  [[nodiscard]] double spread() const;

  double scale_ = 1;
  double velocity_ = 0;
  double startSpread_ = 0;
  double lastTime_ = 0;
  Point start_;
};

}  // namespace ui
