#pragma once

#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Gestures/Touch.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class GestureRecognizer;
class Window;

// Turns fingers on a window (from the desktop runner's mouse or the test driver) into touch events: a new
// finger hit-tests the window for its view and collects the recognisers of that view and the views above it;
// each change goes first to those recognisers, then to the view (unless a recogniser took the touch), which
// passes what it does not handle up the responder chain. Quick taps at the same place count up the tap count.
// Each change carries the time it was made (fnd::Clock seconds; now when not given), which may lie before the
// moment the loop reaches it: durations and tap intervals are judged on those times.
class TouchDelivery final {
 public:
  static constexpr double kMultiTapInterval = 0.35;
  static constexpr double kMultiTapDistance = 40;

  [[nodiscard]] static TouchDelivery& forWindow(const std::shared_ptr<Window>& window);
  // Test hook: forgets every window's fingers.
  static void resetAll();

  void touchBegan(int finger, const Point& windowPoint, std::optional<double> time = std::nullopt);
  void touchMoved(int finger, const Point& windowPoint, std::optional<double> time = std::nullopt);
  void touchEnded(int finger, const Point& windowPoint, std::optional<double> time = std::nullopt);
  void touchCancelled(int finger, std::optional<double> time = std::nullopt);
  // The mouse wheel over a window point: the view there and then the views below it in the tree are offered it
  // (a WheelTarget) until one uses it; false when none did.
  bool scrollWheel(const Point& windowPoint, const Point& delta);
  [[nodiscard]] bool isFingerDown(int finger) const { return fingers_.count(finger) != 0; }

  // Where the fingers come from (the desktop runner) says how to deliver at once what has arrived and not been
  // delivered yet; null when nothing waits anywhere.
  static void setPendingInputSource(std::function<void()> deliver);
  // Run by a wait that ran out, before it acts: a lift made in time but not yet delivered goes first.
  static void deliverPendingInput();

  explicit TouchDelivery(std::weak_ptr<Window> window) : window_(std::move(window)) {}

 private:
  void dispatch(TouchPhase phase, const std::shared_ptr<Touch>& changed);
  // The change's time: never later than now, never before the finger's last change.
  [[nodiscard]] static double eventTime(std::optional<double> time, const Touch* touch);
  void purge();

  std::weak_ptr<Window> window_;
  std::map<int, std::shared_ptr<Touch>> fingers_;
  std::vector<std::shared_ptr<GestureRecognizer>> active_;
  double lastTapTime_ = -1;
  Point lastTapPoint_;
  int lastTapCount_ = 0;
};

}  // namespace ui
