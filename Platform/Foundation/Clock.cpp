/*
 * Answers what time it is from either the system clock or a settable number, chosen by one atomic
 * flag. The date functions at the end read through the same switch, so they follow virtual time
 * too.
 */
#include "Platform/Foundation/Clock.h"

#include "Platform/Foundation/Date.h"

#include <chrono>

namespace fnd {

std::atomic<bool> Clock::virtual_{false};
std::atomic<double> Clock::virtualNow_{0.0};

double Clock::now() {
  if (virtual_.load(std::memory_order_acquire)) {
    return virtualNow_.load(std::memory_order_acquire);
  }
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

bool Clock::isVirtual() { return virtual_.load(std::memory_order_acquire); }

void Clock::useVirtual(double startSecondsSince1970) {
  // The time is stored before the flag: a thread that sees the flag set by this call also sees the
  // start time, not an older value.
  virtualNow_.store(startSecondsSince1970, std::memory_order_release);
  virtual_.store(true, std::memory_order_release);
}

void Clock::useReal() { virtual_.store(false, std::memory_order_release); }

void Clock::advanceVirtual(double seconds) {
  if (!isVirtual() || seconds <= 0) {
    return;
  }
  double current = virtualNow_.load(std::memory_order_acquire);
  // A failed exchange reloads current, so simultaneous advances add up: 2 and 3 seconds from 10
  // end at 15.
  while (!virtualNow_.compare_exchange_weak(current, current + seconds, std::memory_order_acq_rel)) {
  }
}

// Unlike advancing, this can also move time back, and it does not switch the virtual clock on.
void Clock::setVirtualNow(double secondsSince1970) { virtualNow_.store(secondsSince1970, std::memory_order_release); }

Date Date::now() { return Date(Clock::now()); }

double Date::timeIntervalSinceNow() const { return seconds_ - Clock::now(); }

}  // namespace fnd
