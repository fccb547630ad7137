/*
 * Answers reverse geocoding from a table in memory. reGeocodeSearch() records the request, reads
 * the mode and posts the answer to the main run loop, where lookUp() finds the nearest place.
 * Table, mode and recorded requests live in one script shared by all clients, so a test that
 * changes it affects the others until resetScript(). The posted answer holds the client weakly and
 * is dropped if the client or its delegate has gone.
 */
#include "Platform/Clients/Map/MapSearch.h"

#include "Platform/Foundation/LocationManager.h"
#include "Platform/Foundation/RunLoop.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace clients {
namespace {

// A point belongs to the nearest place whose centre lies within this many metres.
constexpr double kRegionRadius = 25000;

std::vector<MapSearch::Place> defaultPlaces() {
  return {
      {"北京市",
       "北京市",
       "东城区",
       "东华门街道",
       39.9163,
       116.3972,
       {{"故宫博物院", 39.9163, 116.3972, 0},
        {"天安门广场", 39.9055, 116.3976, 0},
        {"劳动人民文化宫", 39.9105, 116.3950, 0}}},
      {"上海市",
       "上海市",
       "黄浦区",
       "外滩街道",
       31.2400,
       121.4900,
       {{"外滩", 31.2400, 121.4900, 0}, {"南京路步行街", 31.2372, 121.4830, 0}}},
      {"广东省",
       "广州市",
       "天河区",
       "珠江新城街道",
       23.1200,
       113.3270,
       {{"广州大剧院", 23.1170, 113.3250, 0}, {"花城广场", 23.1190, 113.3270, 0}}},
      {"四川省", "成都市", "锦江区", "春熙路街道", 30.6570, 104.0800, {{"春熙路", 30.6570, 104.0800, 0}}},
      {"新疆维吾尔自治区", "乌鲁木齐市", "天山区", "燕儿窝街道", 43.7930, 87.6270, {}},
  };
}

// The mutex guards the other three fields; hold it for each access.
struct Script {
  QMutex mutex;
  std::vector<MapSearch::Place> places = defaultPlaces();
  MapSearch::Mode mode = MapSearch::Mode::Answer;
  std::vector<MapReGeocodeSearchRequest> requests;
};

Script& script() {
  static Script s;
  return s;
}

double metresBetween(double lat1, double lng1, double lat2, double lng2) {
  return fnd::Location{lat1, lng1, 0, 0}.distanceFromLocation(fnd::Location{lat2, lng2, 0, 0});
}

}  // namespace

std::shared_ptr<MapSearch> MapSearch::initWithSearchKey(const QString& key, std::weak_ptr<MapSearchDelegate> delegate) {
  std::shared_ptr<MapSearch> search(new MapSearch());
  search->key_ = key;
  search->delegate_ = std::move(delegate);
  return search;
}

MapReGeocodeSearchResponse MapSearch::lookUp(const MapReGeocodeSearchRequest& request) {
  std::vector<Place> places;
  {
    // Works on a copy, so the lock is not held while distances are computed and setPlaces() cannot
    // pull the table from under the pointer best.
    QMutexLocker lock(&script().mutex);
    places = script().places;
  }
  const Place* best = nullptr;
  // Serves as both the limit and the best so far. With centres 10 km and 3 km away the second
  // wins; at 26 km neither would count.
  double bestDistance = kRegionRadius;
  for (const auto& place : places) {
    const double d = metresBetween(request.latitude, request.longitude, place.latitude, place.longitude);
    if (d <= bestDistance) {
      best = &place;
      bestDistance = d;
    }
  }
  MapReGeocodeSearchResponse response;
  // No place in range is still an answer: the delegate gets a response with empty names, not a
  // failure.
  if (best == nullptr) {
    return response;
  }
  response.province = best->province;
  response.city = best->city;
  response.district = best->district;
  response.township = best->township;
  if (request.requireExtension) {
    for (MapPOI poi : best->pois) {
      const double d = metresBetween(request.latitude, request.longitude, poi.latitude, poi.longitude);
      // The exact distance is tested and rounded afterwards. With a radius of 1000, a point at
      // 999.6 m is kept and shows 1000, while one at 1000.4 m is dropped.
      if (d <= request.radius) {
        poi.distance = static_cast<int>(std::lround(d));
        response.pois.push_back(poi);
      }
    }
    // Points with the same rounded distance keep their order in the table.
    std::stable_sort(response.pois.begin(), response.pois.end(),
                     [](const MapPOI& a, const MapPOI& b) { return a.distance < b.distance; });
  }
  return response;
}

void MapSearch::reGeocodeSearch(const MapReGeocodeSearchRequest& request) {
  Mode mode = Mode::Answer;
  {
    QMutexLocker lock(&script().mutex);
    script().requests.push_back(request);
    // The mode is fixed at the time of the call, but the places are read when the answer runs, so
    // a setPlaces() in between counts.
    mode = script().mode;
  }
  // The request is already recorded, so requests() shows it although no answer follows.
  if (mode == Mode::Silent) {
    return;
  }
  fnd::RunLoop::main().post([weak = weak_from_this(), request, mode] {
    auto self = weak.lock();
    auto delegate = self ? self->delegate_.lock() : nullptr;
    if (!delegate) {
      return;
    }
    if (mode == Mode::Fail) {
      delegate->searchRequestDidFail(request, QStringLiteral("lookup failed"));
    } else {
      delegate->onReGeocodeSearchDone(request, lookUp(request));
    }
  });
}

void MapSearch::setPlaces(std::vector<Place> places) {
  QMutexLocker lock(&script().mutex);
  script().places = std::move(places);
}

void MapSearch::resetScript() {
  QMutexLocker lock(&script().mutex);
  script().places = defaultPlaces();
  script().mode = Mode::Answer;
  script().requests.clear();
}

void MapSearch::setMode(Mode mode) {
  QMutexLocker lock(&script().mutex);
  script().mode = mode;
}

// Returns a copy, which later searches do not change.
std::vector<MapReGeocodeSearchRequest> MapSearch::requests() {
  QMutexLocker lock(&script().mutex);
  return script().requests;
}

}  // namespace clients
