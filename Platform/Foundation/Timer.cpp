#include "Platform/Foundation/Timer.h"

#include "Platform/Foundation/Clock.h"

#include <cmath>

namespace fnd {
namespace {

// A zero or negative interval would make a repeating timer spin; the phone platform uses this floor too.
constexpr double kShortestInterval = 0.0001;
// 4001-01-01 00:00:00 UTC.
constexpr double kDistantFuture = 64092211200.0;

}  // namespace

Timer::Timer(Passkey, double interval, bool repeats, Block block, QVariant userInfo)
    : interval_(interval > 0 ? interval : kShortestInterval),
      repeats_(repeats),
      block_(std::move(block)),
      userInfo_(std::move(userInfo)) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block, QVariant userInfo) {
  auto timer = std::make_shared<Timer>(Passkey{}, interval, repeats, std::move(block), std::move(userInfo));
  timer->arm(Date(Clock::now() + timer->interval_));
  return timer;
}

Date Timer::distantFuture() { return Date(kDistantFuture); }

void Timer::arm(Date date) {
  if (pending_ != 0) {
    RunLoop::main().cancel(pending_);
  }
  fireDate_ = date;
  const std::uint64_t generation = ++generation_;
  // The pending entry holds the timer: that is what keeps a scheduled timer alive.
  pending_ = RunLoop::main().schedule(date.timeIntervalSince1970(),
                                      [self = shared_from_this(), generation] { self->fireScheduled(generation); });
}

void Timer::fireScheduled(std::uint64_t generation) {
  if (!valid_ || generation != generation_) {
    return;
  }
  pending_ = 0;
  const auto keepAlive = shared_from_this();
  runBlock();
  if (!valid_ || generation != generation_) {
    return;  // invalidated or re-dated by its own block
  }
  if (!repeats_) {
    invalidate();
    return;
  }
  // Missed fires are skipped, not queued up: the next date is the first one after now on the original grid.
  const double last = fireDate_.timeIntervalSince1970();
  const double now = Clock::now();
  double next = last + interval_;
  if (next <= now) {
    next = last + (std::floor((now - last) / interval_) + 1) * interval_;
  }
  arm(Date(next));
}

void Timer::fire() {
  if (!valid_) {
    return;
  }
  const auto keepAlive = shared_from_this();
  runBlock();
  if (!repeats_) {
    invalidate();
  }
}

void Timer::runBlock() {
  if (!block_) {
    return;
  }
  ++firing_;
  block_(*this);
  --firing_;
  if (!valid_ && firing_ == 0) {
    block_ = nullptr;  // invalidated from inside: release its captures now that it has returned
  }
}

void Timer::invalidate() {
  if (!valid_) {
    return;
  }
  valid_ = false;
  ++generation_;
  const auto id = pending_;
  pending_ = 0;
  if (firing_ == 0) {
    block_ = nullptr;  // the block's captures are released with the timer's schedule
  }
  // Dropping the pending entry may release the last reference to this timer, so nothing touches members after.
  if (id != 0) {
    RunLoop::main().cancel(id);
  }
}

void Timer::setFireDate(Date date) {
  if (!valid_) {
    return;
  }
  arm(date);
}

}  // namespace fnd
