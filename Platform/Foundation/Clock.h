#pragma once

#include <atomic>

namespace fnd {

// The one source of "now" for the whole program. The application runs on real time; tests switch to a
// virtual clock that only moves when they advance it, so every wait in the program is deterministic.
class Clock final {
 public:
  // Seconds since 1970 (UTC), real or virtual.
  [[nodiscard]] static double now();

  [[nodiscard]] static bool isVirtual();
  // Freezes time at the given instant; from then on only advanceVirtual moves it.
  static void useVirtual(double startSecondsSince1970);
  static void useReal();
  // Moves virtual time forward (no-op on the real clock). Scheduled work is run by the run loop, not here.
  static void advanceVirtual(double seconds);
  static void setVirtualNow(double secondsSince1970);

 private:
  static std::atomic<bool> virtual_;
  static std::atomic<double> virtualNow_;
};

}  // namespace fnd
