#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace ui {

// A wait that starts with a touch and is counted on the times the touch events carry, not on when the loop
// reaches them: it runs out at the touch's own time plus the duration. When it runs out, input that came in
// meanwhile but has not been delivered yet goes first (TouchDelivery::deliverPendingInput), so a lift or a
// move made before the end still counts; and a touch change whose own time is past the end makes it run out
// before that change is handled.
class TouchTimer final {
 public:
  TouchTimer() = default;
  ~TouchTimer() { cancel(); }
  TouchTimer(const TouchTimer&) = delete;
  TouchTimer& operator=(const TouchTimer&) = delete;

  // `fire` runs once, unless cancelled first. `since` is the touch's time (fnd::Clock seconds).
  void start(double since, double duration, std::function<void()> fire);
  [[nodiscard]] bool isRunning() const { return running_; }
  // A touch change made at `time`: when that is past the end, the wait runs out now. Returns whether it did.
  bool reach(double time);
  void cancel();

 private:
  void runOut(bool deliverPending);

  fnd::RunLoop::TaskId task_ = 0;
  double due_ = 0;
  bool running_ = false;
  unsigned generation_ = 0;
  std::function<void()> fire_;
  // Gone with the timer: a wait that outlives its owner during the delivery does nothing.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace ui
