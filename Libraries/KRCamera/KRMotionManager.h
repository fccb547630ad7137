#pragma once

#include "Platform/Foundation/Timer.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

// How the phone is held, worked out from the accelerometer, so that a photo carries the phone's orientation
// while the camera's interface stays portrait. One per process; it tells its one listener only of changes,
// always on the main run loop. Codes: 0 unknown, 1 portrait, 2 upside down, 3 landscape left, 4 landscape right.
//
// A camera screen starts the updates when it comes on screen and stops them as it goes: a sample nobody hears
// would wake the phone five times a second. The last orientation outlives a stop, so the next screen still hears
// only changes.
//
// This machine has no accelerometer: the reading is scripted (setAcceleration) and sampled every 0.2 s of
// fnd::Clock while updates run.
class KRMotionManager final : public std::enable_shared_from_this<KRMotionManager> {
 public:
  using RotationHandler = std::function<void(int orientation)>;
  using Acceleration = std::array<double, 3>;
  static constexpr double kUpdateInterval = 0.2;

  [[nodiscard]] static std::shared_ptr<KRMotionManager> sharedManager();

  // Replaces the accelerometer handler and starts (or keeps) the updates.
  void startMotionHandler();
  // Stops the updates and lets the handler go; the listener and the last orientation stay.
  void stopMotionHandler();
  void deviceOrientationDidChangeTo(int orientation);

  [[nodiscard]] const RotationHandler& motionRotationHandler() const { return rotationHandler_; }
  void setMotionRotationHandler(RotationHandler handler) { rotationHandler_ = std::move(handler); }
  [[nodiscard]] int lastOrientation() const { return lastOrientation_; }
  void setLastOrientation(int orientation) { lastOrientation_ = orientation; }
  [[nodiscard]] bool isAccelerometerActive() const { return timer_ != nullptr; }

  // The orientation a sample gives after `last`: flat keeps landscape, else unknown; otherwise by the angle of
  // gravity in the screen's plane, the exact boundaries going to upside down.
  [[nodiscard]] static int orientationForAcceleration(const Acceleration& a, int last);

  // The script: what the accelerometer reads (none: the handler is called without a sample), and whether the
  // next tracker made has an accelerometer at all.
  static void setAcceleration(std::optional<Acceleration> reading);
  static void setAccelerometerAvailableForTests(bool available);
  // A fresh tracker as at the first use in a process.
  static void resetForTests();

 private:
  KRMotionManager();
  void sample();

  std::function<void(const std::optional<Acceleration>&)> motionHandler_;
  RotationHandler rotationHandler_;
  int lastOrientation_ = 0;
  std::shared_ptr<fnd::Timer> timer_;
};
