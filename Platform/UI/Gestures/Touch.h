#pragma once

#include "Platform/UI/Geometry/Point.h"

#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One finger on the screen from touch-down to lift: where it is (in the window), where it was, when it last
// changed (fnd::Clock seconds), how many quick taps in a row it makes, and the view it first hit.
class Touch final {
 public:
  Touch(const std::shared_ptr<Window>& window, const Point& windowPoint, int tapCount, double timestamp);

  [[nodiscard]] TouchPhase phase() const { return phase_; }
  [[nodiscard]] int tapCount() const { return tapCount_; }
  [[nodiscard]] double timestamp() const { return timestamp_; }
  [[nodiscard]] std::shared_ptr<View> view() const { return view_.lock(); }
  [[nodiscard]] std::shared_ptr<Window> window() const { return window_.lock(); }
  [[nodiscard]] std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers() const;

  // Null means the window's coordinates.
  [[nodiscard]] Point locationInView(const View* view) const;
  [[nodiscard]] Point previousLocationInView(const View* view) const;
  [[nodiscard]] Point locationInWindow() const { return location_; }

  // Set by the window's touch delivery.
  void update(TouchPhase phase, const Point& windowPoint, double timestamp);
  void setPhase(TouchPhase phase) { phase_ = phase; }
  void setView(const std::shared_ptr<View>& view) { view_ = view; }
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    recognizers_.push_back(recognizer);
  }
  // Once a recogniser has taken the touch, its view hears no more of it.
  [[nodiscard]] bool isDeliveredToView() const { return deliverToView_; }
  void stopDeliveryToView() { deliverToView_ = false; }
  // Its view has heard the last of it (ended or cancelled).
  [[nodiscard]] bool isFinished() const { return finished_; }
  void markFinished() { finished_ = true; }

 private:
  std::weak_ptr<Window> window_;
  std::weak_ptr<View> view_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
  Point location_;
  Point previous_;
  double timestamp_ = 0;
  int tapCount_ = 1;
  TouchPhase phase_ = TouchPhase::Began;
  bool deliverToView_ = true;
  bool finished_ = false;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

}  // namespace ui
