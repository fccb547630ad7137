/*
 * Samples a scripted accelerometer reading on a repeating timer, turns it into an orientation code
 * and tells the listener when the code changes. The timer calls sample(), which hands the reading
 * to the motion handler; a new code then goes through the main queue to
 * deviceOrientationDidChangeTo, which stores it and calls the listener. The script and the shared
 * tracker live together in one function-local static.
 */
#include "Libraries/KRCamera/KRMotionManager.h"

#include "Platform/Foundation/DispatchQueue.h"

#include <cmath>
#include <numbers>

namespace {

struct Script {
  std::optional<KRMotionManager::Acceleration> reading = KRMotionManager::Acceleration{0, -1, 0};
  bool available = true;
  std::shared_ptr<KRMotionManager> shared;
};

Script& script() {
  static Script s;
  return s;
}

}  // namespace

KRMotionManager::KRMotionManager() {
  // No listener can be set yet, so this just stores code 4 as the last orientation.
  if (!script().available) deviceOrientationDidChangeTo(4);
}

std::shared_ptr<KRMotionManager> KRMotionManager::sharedManager() {
  Script& s = script();
  if (s.shared == nullptr) s.shared = std::shared_ptr<KRMotionManager>(new KRMotionManager());
  return s.shared;
}

void KRMotionManager::setAcceleration(std::optional<Acceleration> reading) { script().reading = reading; }

void KRMotionManager::setAccelerometerAvailableForTests(bool available) { script().available = available; }

void KRMotionManager::resetForTests() {
  Script& s = script();
  // Stopped first because a caller may still hold the old tracker, whose timer would go on
  // sampling.
  if (s.shared != nullptr) s.shared->stopMotionHandler();
  s.shared = nullptr;
  s.reading = Acceleration{0, -1, 0};
  s.available = true;
}

int KRMotionManager::orientationForAcceleration(const Acceleration& a, int last) {
  const float x = float(a[0]);
  const float y = float(a[1]);
  const float z = float(a[2]);
  // Zero is upright: {0, -1, 0} gives pi/2 - pi/2 = 0, code 1, and {1, 0, 0} gives pi/2, code 4.
  // {-1, 0, 0} gives 3pi/2, which the next line folds to -pi/2, code 3.
  float angle = float(std::numbers::pi / 2 - std::atan2(double(-y), double(x)));
  if (angle > float(std::numbers::pi)) angle -= float(2 * std::numbers::pi);
  if (z < -0.6f || z > 0.6f) return (last == 3 || last == 4) ? last : 0;
  const float quarter = float(std::numbers::pi / 4);
  const float threeQuarters = float(3 * std::numbers::pi / 4);
  if (angle > -quarter && angle < quarter) return 1;
  if (angle > -threeQuarters && angle < -quarter) return 3;
  if (angle > quarter && angle < threeQuarters) return 4;
  return 2;
}

void KRMotionManager::startMotionHandler() {
  if (!script().available) return;
  motionHandler_ = [weak = weak_from_this()](const std::optional<Acceleration>& reading) {
    const auto self = weak.lock();
    if (self == nullptr) return;
    // An empty reading becomes zeros: z counts as not flat and the angle comes out as pi/2, so the
    // code is 4.
    const int orientation = orientationForAcceleration(reading.value_or(Acceleration{0, 0, 0}), self->lastOrientation_);
    if (orientation == self->lastOrientation_) return;
    fnd::DispatchQueue::mainQueue()->async(weak, [weak, orientation] {
      if (const auto me = weak.lock()) me->deviceOrientationDidChangeTo(orientation);
    });
  };
  // A running timer is kept, so a second start replaces the handler without doubling the samples.
  if (timer_ == nullptr) {
    timer_ = fnd::Timer::scheduledTimer(kUpdateInterval, true, [weak = weak_from_this()](fnd::Timer& timer) {
      if (const auto self = weak.lock()) {
        self->sample();
      } else {
        timer.invalidate();
      }
    });
  }
}

void KRMotionManager::stopMotionHandler() {
  if (timer_ != nullptr) timer_->invalidate();
  timer_ = nullptr;
  motionHandler_ = nullptr;
}

void KRMotionManager::sample() {
  if (motionHandler_) motionHandler_(script().reading);
}

void KRMotionManager::deviceOrientationDidChangeTo(int orientation) {
  lastOrientation_ = orientation;
  if (rotationHandler_) rotationHandler_(lastOrientation_);
}
