#pragma once

#include "standin/common/Service.h"

#include <QString>

#include <utility>

namespace standin {

// The map vendor's web service on loopback: the coordinate conversion from GPS (WGS-84) to the map's
// coordinates (GCJ-02), by the published offset formula; points outside China stay as they are.
class MapWebService final {
 public:
  explicit MapWebService(QString key);
  bool start();
  void stop() { service_.stop(); }
  [[nodiscard]] Service& service() { return service_; }
  [[nodiscard]] QString hostAndPort() const { return service_.hostAndPort(); }

  // latitude, longitude in; latitude, longitude out.
  [[nodiscard]] static std::pair<double, double> gpsToMap(double latitude, double longitude);
  [[nodiscard]] static bool outOfChina(double latitude, double longitude);

 private:
  QString key_;
  Service service_{"map"};
};

}  // namespace standin
