#include "Platform/UI/Gestures/TouchTimer.h"

#include "Platform/UI/Gestures/TouchDelivery.h"

#include <utility>

namespace ui {

void TouchTimer::start(double since, double duration, std::function<void()> fire) {
  cancel();
  ++generation_;
  due_ = since + duration;
  running_ = true;
  fire_ = std::move(fire);
  task_ = fnd::RunLoop::main().schedule(due_, [this, alive = std::weak_ptr<char>(alive_)] {
    if (!alive.expired()) {
      task_ = 0;
      runOut(true);
    }
  });
}

bool TouchTimer::reach(double time) {
  if (!running_ || time < due_) {
    return false;
  }
  if (task_ != 0) {
    fnd::RunLoop::main().cancel(std::exchange(task_, 0));
  }
  runOut(false);
  return true;
}

void TouchTimer::cancel() {
  running_ = false;
  fire_ = nullptr;
  if (task_ != 0) {
    fnd::RunLoop::main().cancel(std::exchange(task_, 0));
  }
}

void TouchTimer::runOut(bool deliverPending) {
  if (deliverPending) {
    const std::weak_ptr<char> alive = alive_;
    const unsigned generation = generation_;
    TouchDelivery::deliverPendingInput();
    // Gone, or the finger lifted and a new one came down meanwhile: the new one has a wait of its own.
    if (alive.expired() || generation_ != generation) {
      return;
    }
  }
  if (!running_) {
    return;  // the finger lifted or moved away before the end
  }
  running_ = false;
  const auto fire = std::exchange(fire_, nullptr);
  if (fire) {
    fire();
  }
}

}  // namespace ui
