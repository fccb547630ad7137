#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fnd {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, AuthorizedWhenInUse };

// One position fix: degrees, metres of accuracy and the moment it was taken (seconds since 1970).
struct Location {
  double latitude = 0;
  double longitude = 0;
  double horizontalAccuracy = 5;
  double timestamp = 0;

  // Great-circle distance in metres.
  [[nodiscard]] double distanceFromLocation(const Location& other) const;
};

class LocationManager;

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  virtual void didUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) {
    (void)manager;
    (void)locations;
  }
  virtual void didFailWithError(LocationManager& manager, const Error& error) {
    (void)manager;
    (void)error;
  }
  virtual void didChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status) {
    (void)manager;
    (void)status;
  }
};

// The device's position. There is no receiver here: the device is a script. The authorisation status, the
// user's answer to the permission request and the fixes come from the test (or from configuration in the
// demo run); every delegate call arrives on the main queue, never inside the call that caused it.
class LocationManager final : public std::enable_shared_from_this<LocationManager> {
 public:
  static constexpr double kAccuracyBest = -1;
  static constexpr double kDistanceFilterNone = -1;
  static inline const QString kErrorDomain = QStringLiteral("kCLErrorDomain");
  static constexpr long long kErrorLocationUnknown = 0;
  static constexpr long long kErrorDenied = 1;

  [[nodiscard]] static std::shared_ptr<LocationManager> make();
  ~LocationManager();
  LocationManager(const LocationManager&) = delete;
  LocationManager& operator=(const LocationManager&) = delete;

  [[nodiscard]] static AuthorizationStatus authorizationStatus();
  [[nodiscard]] static bool locationServicesEnabled();

  void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] double desiredAccuracy() const { return desiredAccuracy_; }
  void setDesiredAccuracy(double accuracy) { desiredAccuracy_ = accuracy; }
  [[nodiscard]] double distanceFilter() const { return distanceFilter_; }
  void setDistanceFilter(double metres) { distanceFilter_ = metres; }

  [[nodiscard]] bool respondsToRequestWhenInUseAuthorization() const { return true; }
  // Asks the user once, while the status is undetermined; the answer is the script's.
  void requestWhenInUseAuthorization();
  void startUpdatingLocation();
  void stopUpdatingLocation();
  [[nodiscard]] bool isUpdating() const { return updating_; }

  // The script.
  static void setAuthorizationStatus(AuthorizationStatus status);
  // What the user answers to the next permission request (the status changes to it).
  static void setAuthorizationAnswer(AuthorizationStatus answer);
  // A fix for every manager that is updating; one closer than its distance filter to the last fix it
  // delivered is held back.
  static void deliverFix(const Location& location);
  static void deliverError(const Error& error);
  // A position reported at once to every manager that starts updating (the demo run's fixed position);
  // its time stamp is the moment of delivery.
  static void setFixedPosition(std::optional<Location> location);
  [[nodiscard]] static int requestCount();
  static void resetScript();

 private:
  LocationManager() = default;
  void deliver(const Location& location);

  std::weak_ptr<LocationManagerDelegate> delegate_;
  double desiredAccuracy_ = 100;
  double distanceFilter_ = kDistanceFilterNone;
  bool updating_ = false;
  std::optional<Location> lastDelivered_;
};

}  // namespace fnd
