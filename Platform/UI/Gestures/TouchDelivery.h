#pragma once

#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Gestures/Touch.h"

#include <map>
#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class Window;

// Turns fingers on a window (from the desktop runner's mouse or the test driver) into touch events: a new
// finger hit-tests the window for its view and collects the recognisers of that view and the views above it;
// each change goes first to those recognisers, then to the view (unless a recogniser took the touch), which
// passes what it does not handle up the responder chain. Quick taps at the same place count up the tap count.
class TouchDelivery final {
 public:
  static constexpr double kMultiTapInterval = 0.35;
  static constexpr double kMultiTapDistance = 40;

  [[nodiscard]] static TouchDelivery& forWindow(const std::shared_ptr<Window>& window);
  // Test hook: forgets every window's fingers.
  static void resetAll();

  void touchBegan(int finger, const Point& windowPoint);
  void touchMoved(int finger, const Point& windowPoint);
  void touchEnded(int finger, const Point& windowPoint);
  void touchCancelled(int finger);
  // The mouse wheel over a window point: the view there and then the views below it in the tree are offered it
  // (a WheelTarget) until one uses it; false when none did.
  bool scrollWheel(const Point& windowPoint, const Point& delta);
  [[nodiscard]] bool isFingerDown(int finger) const { return fingers_.count(finger) != 0; }

  explicit TouchDelivery(std::weak_ptr<Window> window) : window_(std::move(window)) {}

 private:
  void dispatch(TouchPhase phase, const std::shared_ptr<Touch>& changed);
  void purge();

  std::weak_ptr<Window> window_;
  std::map<int, std::shared_ptr<Touch>> fingers_;
  std::vector<std::shared_ptr<GestureRecognizer>> active_;
  double lastTapTime_ = -1;
  Point lastTapPoint_;
  int lastTapCount_ = 0;
};

}  // namespace ui
