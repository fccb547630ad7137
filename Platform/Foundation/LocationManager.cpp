#include "Platform/Foundation/LocationManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fnd {
namespace {

struct Script {
  QMutex mutex;
  AuthorizationStatus status = AuthorizationStatus::NotDetermined;
  std::optional<AuthorizationStatus> answer;
  std::optional<Location> fixed;
  int requests = 0;
  std::vector<std::weak_ptr<LocationManager>> managers;
};

Script& script() {
  static Script s;
  return s;
}

std::vector<std::shared_ptr<LocationManager>> liveManagers() {
  QMutexLocker lock(&script().mutex);
  std::vector<std::shared_ptr<LocationManager>> out;
  auto& managers = script().managers;
  managers.erase(std::remove_if(managers.begin(), managers.end(), [](const auto& weak) { return weak.expired(); }),
                 managers.end());
  for (const auto& weak : managers) {
    if (auto manager = weak.lock()) {
      out.push_back(std::move(manager));
    }
  }
  return out;
}

}  // namespace

double Location::distanceFromLocation(const Location& other) const {
  constexpr double kEarthRadius = 6371008.8;
  const auto rad = [](double degrees) { return degrees * std::numbers::pi / 180.0; };
  const double dLat = rad(other.latitude - latitude);
  const double dLng = rad(other.longitude - longitude);
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(rad(latitude)) * std::cos(rad(other.latitude)) * std::sin(dLng / 2) * std::sin(dLng / 2);
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

std::shared_ptr<LocationManager> LocationManager::make() {
  std::shared_ptr<LocationManager> manager(new LocationManager());
  QMutexLocker lock(&script().mutex);
  script().managers.push_back(manager);
  return manager;
}

LocationManager::~LocationManager() = default;

AuthorizationStatus LocationManager::authorizationStatus() {
  QMutexLocker lock(&script().mutex);
  return script().status;
}

bool LocationManager::locationServicesEnabled() { return authorizationStatus() != AuthorizationStatus::Restricted; }

void LocationManager::requestWhenInUseAuthorization() {
  std::optional<AuthorizationStatus> changed;
  {
    QMutexLocker lock(&script().mutex);
    ++script().requests;
    if (script().status != AuthorizationStatus::NotDetermined || !script().answer) {
      return;
    }
    script().status = *script().answer;
    changed = script().status;
  }
  RunLoop::main().post([weak = weak_from_this(), status = *changed] {
    auto self = weak.lock();
    auto delegate = self ? self->delegate_.lock() : nullptr;
    if (delegate) {
      delegate->didChangeAuthorizationStatus(*self, status);
    }
  });
}

void LocationManager::startUpdatingLocation() {
  // Started again before any fix came: ask again, as a phone does, so a fix found since is delivered.
  if (updating_ && lastDelivered_) {
    return;
  }
  if (!updating_) {
    lastDelivered_.reset();
  }
  updating_ = true;
  std::optional<Location> fixed;
  {
    QMutexLocker lock(&script().mutex);
    fixed = script().fixed;
  }
  const AuthorizationStatus status = authorizationStatus();
  if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
    RunLoop::main().post([weak = weak_from_this()] {
      auto self = weak.lock();
      auto delegate = self ? self->delegate_.lock() : nullptr;
      if (delegate && self->updating_) {
        delegate->didFailWithError(*self, Error{kErrorDomain, kErrorDenied, {}});
      }
    });
    return;
  }
  if (fixed) {
    RunLoop::main().post([weak = weak_from_this(), fix = *fixed]() mutable {
      if (auto self = weak.lock()) {
        fix.timestamp = Clock::now();
        self->deliver(fix);
      }
    });
  }
}

void LocationManager::stopUpdatingLocation() { updating_ = false; }

void LocationManager::deliver(const Location& location) {
  if (!updating_ || authorizationStatus() != AuthorizationStatus::AuthorizedWhenInUse) {
    return;
  }
  if (lastDelivered_ && distanceFilter_ > 0 && lastDelivered_->distanceFromLocation(location) < distanceFilter_) {
    return;
  }
  lastDelivered_ = location;
  if (auto delegate = delegate_.lock()) {
    delegate->didUpdateLocations(*this, {location});
  }
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
  QMutexLocker lock(&script().mutex);
  script().status = status;
}

void LocationManager::setAuthorizationAnswer(AuthorizationStatus answer) {
  QMutexLocker lock(&script().mutex);
  script().answer = answer;
}

void LocationManager::deliverFix(const Location& location) {
  for (const auto& manager : liveManagers()) {
    RunLoop::main().post([weak = std::weak_ptr<LocationManager>(manager), location] {
      if (auto self = weak.lock()) {
        self->deliver(location);
      }
    });
  }
}

void LocationManager::deliverError(const Error& error) {
  for (const auto& manager : liveManagers()) {
    RunLoop::main().post([weak = std::weak_ptr<LocationManager>(manager), error] {
      auto self = weak.lock();
      auto delegate = self ? self->delegate_.lock() : nullptr;
      if (delegate && self->updating_) {
        delegate->didFailWithError(*self, error);
      }
    });
  }
}

void LocationManager::setFixedPosition(std::optional<Location> location) {
  QMutexLocker lock(&script().mutex);
  script().fixed = location;
}

int LocationManager::requestCount() {
  QMutexLocker lock(&script().mutex);
  return script().requests;
}

void LocationManager::resetScript() {
  QMutexLocker lock(&script().mutex);
  script().status = AuthorizationStatus::NotDetermined;
  script().answer.reset();
  script().fixed.reset();
  script().requests = 0;
}

}  // namespace fnd
