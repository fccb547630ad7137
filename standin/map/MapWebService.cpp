#include "standin/map/MapWebService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <numbers>

namespace standin {
namespace {

constexpr double kPi = std::numbers::pi;
// The Krasovsky 1940 ellipsoid that the offset is defined on.
constexpr double kSemiMajorAxis = 6378245.0;
constexpr double kEccentricitySquared = 0.00669342162296594323;

double latitudeOffset(double x, double y) {
  double ret = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
  ret += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
  ret += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
  ret += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
  return ret;
}

double longitudeOffset(double x, double y) {
  double ret = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
  ret += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
  ret += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
  ret += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
  return ret;
}

Reply json(const QJsonObject& object) {
  Reply reply;
  reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  reply.contentType = "application/json;charset=UTF-8";
  return reply;
}

Reply failure(const QString& info, const QString& code) {
  return json({{"status", "0"}, {"info", info}, {"infocode", code}});
}

}  // namespace

bool MapWebService::outOfChina(double latitude, double longitude) {
  return longitude < 72.004 || longitude > 137.8347 || latitude < 0.8293 || latitude > 55.8271;
}

std::pair<double, double> MapWebService::gpsToMap(double latitude, double longitude) {
  if (outOfChina(latitude, longitude)) {
    return {latitude, longitude};
  }
  double dLat = latitudeOffset(longitude - 105.0, latitude - 35.0);
  double dLng = longitudeOffset(longitude - 105.0, latitude - 35.0);
  const double radLat = latitude / 180.0 * kPi;
  double magic = std::sin(radLat);
  magic = 1 - kEccentricitySquared * magic * magic;
  const double sqrtMagic = std::sqrt(magic);
  dLat = (dLat * 180.0) / ((kSemiMajorAxis * (1 - kEccentricitySquared)) / (magic * sqrtMagic) * kPi);
  dLng = (dLng * 180.0) / (kSemiMajorAxis / sqrtMagic * std::cos(radLat) * kPi);
  return {latitude + dLat, longitude + dLng};
}

MapWebService::MapWebService(QString key) : key_(std::move(key)) {
  service_.addRoute("GET", "/v3/assistant/coordinate/convert", [this](const Call& call) {
    if (call.param("key") != key_) {
      return failure("INVALID_USER_KEY", "10001");
    }
    const QString system = call.param("coordsys");
    if (system != QLatin1String("gps")) {
      return failure("INVALID_PARAMS", "20000");
    }
    QStringList converted;
    for (const QString& pair : call.param("locations").split(QLatin1Char('|'))) {
      const QStringList parts = pair.split(QLatin1Char(','));
      bool okLng = false;
      bool okLat = false;
      const double longitude = parts.value(0).toDouble(&okLng);
      const double latitude = parts.value(1).toDouble(&okLat);
      if (parts.size() != 2 || !okLng || !okLat || std::fabs(latitude) > 90 || std::fabs(longitude) > 180) {
        return failure("INVALID_PARAMS", "20000");
      }
      const auto [lat, lng] = gpsToMap(latitude, longitude);
      converted.append(QString::number(lng, 'f', 6) + QLatin1Char(',') + QString::number(lat, 'f', 6));
    }
    return json({{"status", "1"}, {"info", "ok"}, {"infocode", "10000"}, {"locations", converted.join('|')}});
  });
}

bool MapWebService::start() { return service_.start(); }

}  // namespace standin
