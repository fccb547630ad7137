#pragma once

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"

namespace ui {

// Recognises a number of taps with a number of fingers. Taps of a series must follow each other within
// kTapInterval seconds and a finger must stay within kAllowableMovement points, or it fails.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  ~TapGestureRecognizer() override;

  static constexpr double kTapInterval = 0.35;
  static constexpr double kAllowableMovement = 10;

  [[nodiscard]] int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int n) { tapsRequired_ = n > 0 ? n : 1; }
  [[nodiscard]] int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n > 0 ? n : 1; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  void cancelTimeout();

  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int taps_ = 0;
  std::size_t mostTouches_ = 0;
  Point start_;
  fnd::RunLoop::TaskId timeout_ = 0;
};

}  // namespace ui
