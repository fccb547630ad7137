#pragma once

#include "Platform/Foundation/LocationManager.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Clients/Map/MapSearch.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

enum KRLocationResult : int {
  KRLocationResultSuccess = 0,
  KRLocationResultDenied = -1,
  KRLocationResultTimeout = -2,
  KRLocationResultNoCity = -3,
};

struct KRCoordinate2D {
  double latitude = 0;
  double longitude = 0;
};

// The phone's whereabouts, once per request: a fresh fix, converted into the map's coordinates by the map
// vendor's web service, looked up for its address and nearby places, kept here and in the account state and
// reported to the couple service. It also holds what the profile tells of the partner's place.
class KRLocationManager final : public fnd::LocationManagerDelegate,
                                public clients::MapSearchDelegate,
                                public std::enable_shared_from_this<KRLocationManager> {
 public:
  using Callback = std::function<void(int code)>;

  static constexpr double kRequestTimeout = 8.0;
  static constexpr double kConversionTimeout = 2.0;

  [[nodiscard]] static std::shared_ptr<KRLocationManager> shareManager();
  // A manager of its own (the shared one is made by this too).
  [[nodiscard]] static std::shared_ptr<KRLocationManager> make();
  [[nodiscard]] static bool locationServicesDenied();

  void currentLocationComplete(Callback callback);
  [[nodiscard]] QString coordinateString() const;
  void reportLocation();

  // The map vendor's coordinates of a GPS position, or nothing when the service gave no usable answer.
  // Blocks for up to two seconds.
  [[nodiscard]] static std::optional<KRCoordinate2D> convertCoordinate(const KRCoordinate2D& gps);
  // Province and city names without their administrative words.
  [[nodiscard]] static QString removeAdministrativeWords(const QString& name);

  [[nodiscard]] const QString& province() const { return province_; }
  void setProvince(const QString& v) { province_ = v; }
  [[nodiscard]] const QString& city() const { return city_; }
  void setCity(const QString& v) { city_ = v; }
  [[nodiscard]] const QString& otherProvince() const { return otherProvince_; }
  void setOtherProvince(const QString& v) { otherProvince_ = v; }
  [[nodiscard]] const QString& otherCity() const { return otherCity_; }
  void setOtherCity(const QString& v) { otherCity_ = v; }
  [[nodiscard]] const std::optional<QString>& place() const { return place_; }
  [[nodiscard]] const QString& detailAddr() const { return detailAddr_; }
  [[nodiscard]] const std::optional<std::vector<clients::MapPOI>>& pois() const { return pois_; }
  [[nodiscard]] const KRCoordinate2D& coordinate2D() const { return coordinate2D_; }
  void setCoordinate2D(const KRCoordinate2D& v) { coordinate2D_ = v; }
  [[nodiscard]] const KRCoordinate2D& otherCoordinate2D() const { return otherCoordinate2D_; }
  void setOtherCoordinate2D(const KRCoordinate2D& v) { otherCoordinate2D_ = v; }

  [[nodiscard]] const std::shared_ptr<fnd::LocationManager>& locationManager() const { return locationManager_; }
  [[nodiscard]] const std::shared_ptr<clients::MapSearch>& search() const { return search_; }
  [[nodiscard]] std::size_t waitingCount() const { return waiting_.size(); }
  // Whether the last report to the couple service is still on its way.
  [[nodiscard]] bool isReporting() const;

  void didUpdateLocations(fnd::LocationManager& manager, const std::vector<fnd::Location>& locations) override;
  void onReGeocodeSearchDone(const clients::MapReGeocodeSearchRequest& request,
                             const clients::MapReGeocodeSearchResponse& response) override;

  KRLocationManager(const KRLocationManager&) = delete;
  KRLocationManager& operator=(const KRLocationManager&) = delete;
  ~KRLocationManager() override = default;

 private:
  KRLocationManager() = default;
  void setUp();
  void checkoutPermission();
  void startStandardUpdates();
  void answerAll(int code);

  std::shared_ptr<fnd::LocationManager> locationManager_;
  std::shared_ptr<clients::MapSearch> search_;
  std::vector<std::pair<std::uint64_t, Callback>> waiting_;
  std::weak_ptr<net::HttpOperation> report_;
  std::uint64_t nextRequest_ = 1;
  QString province_;
  QString city_;
  QString otherProvince_;
  QString otherCity_;
  std::optional<QString> place_;
  QString detailAddr_;
  std::optional<std::vector<clients::MapPOI>> pois_;
  KRCoordinate2D coordinate2D_;
  KRCoordinate2D otherCoordinate2D_;
};
