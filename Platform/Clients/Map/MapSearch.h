#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace clients {

struct MapPOI {
  QString name;
  double latitude = 0;
  double longitude = 0;
  int distance = 0;  // metres from the point asked about
};

struct MapReGeocodeSearchRequest {
  float latitude = 0;
  float longitude = 0;
  int radius = 1000;
  bool requireExtension = false;
  int searchType = 6;
};

struct MapReGeocodeSearchResponse {
  QString province;
  QString city;
  QString district;
  QString township;
  std::vector<MapPOI> pois;  // only with extensions, nearest first
};

class MapSearchDelegate {
 public:
  virtual ~MapSearchDelegate() = default;
  virtual void onReGeocodeSearchDone(const MapReGeocodeSearchRequest& request,
                                     const MapReGeocodeSearchResponse& response) {
    (void)request;
    (void)response;
  }
  virtual void searchRequestDidFail(const MapReGeocodeSearchRequest& request, const QString& error) {
    (void)request;
    (void)error;
  }
};

// The map vendor's search client: reverse geocoding of a point in the map's coordinates to its province, city,
// district and township, with the named places nearby. It answers from a small table of our own places on the
// main queue. Tests can replace the table, make the next lookups fail or go unanswered, and read the calls.
class MapSearch final : public std::enable_shared_from_this<MapSearch> {
 public:
  struct Place {
    QString province;
    QString city;
    QString district;
    QString township;
    double latitude = 0;
    double longitude = 0;
    std::vector<MapPOI> pois;  // their own positions; distances are worked out per request
  };
  enum class Mode { Answer, Fail, Silent };

  [[nodiscard]] static std::shared_ptr<MapSearch> initWithSearchKey(const QString& key,
                                                                    std::weak_ptr<MapSearchDelegate> delegate);

  void reGeocodeSearch(const MapReGeocodeSearchRequest& request);
  [[nodiscard]] const QString& key() const { return key_; }

  // The answer for a point without the main queue: the nearest place within its region, or nothing.
  [[nodiscard]] static MapReGeocodeSearchResponse lookUp(const MapReGeocodeSearchRequest& request);

  static void setPlaces(std::vector<Place> places);
  static void resetScript();
  static void setMode(Mode mode);
  [[nodiscard]] static std::vector<MapReGeocodeSearchRequest> requests();

 private:
  MapSearch() = default;
  QString key_;
  std::weak_ptr<MapSearchDelegate> delegate_;
};

}  // namespace clients
