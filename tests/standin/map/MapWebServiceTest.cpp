#include "standin/map/MapWebService.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MapConversion, OffsetsPointsInChinaAndLeavesOthersAlone) {
  // Outside the country's box nothing moves.
  for (const auto& [lat, lng] : {std::pair{48.8584, 2.2945}, std::pair{-33.8568, 151.2153}, std::pair{10.0, 10.0}}) {
    EXPECT_EQ(standin::MapWebService::gpsToMap(lat, lng), std::make_pair(lat, lng));
  }
  // Inside it the published offset runs to a few hundred metres: north and east around Beijing and Shanghai.
  struct Case {
    double lat;
    double lng;
    double dLatMin, dLatMax, dLngMin, dLngMax;
  };
  for (const Case& c : {Case{39.9087, 116.3975, 0.0010, 0.0018, 0.0055, 0.0068},
                        Case{31.2304, 121.4737, -0.0030, -0.0015, 0.0040, 0.0050}}) {
    const auto [lat, lng] = standin::MapWebService::gpsToMap(c.lat, c.lng);
    EXPECT_GT(lat - c.lat, c.dLatMin) << c.lat;
    EXPECT_LT(lat - c.lat, c.dLatMax) << c.lat;
    EXPECT_GT(lng - c.lng, c.dLngMin) << c.lng;
    EXPECT_LT(lng - c.lng, c.dLngMax) << c.lng;
  }
}

TEST(MapConversion, TheServiceAnswersLongitudeFirstAndRefusesAWrongKey) {
  standin::MapWebService service(QStringLiteral("k123"));
  ASSERT_TRUE(service.start());
  httplib::Client client("127.0.0.1", service.service().port());
  const auto ok =
      client.Get("/v3/assistant/coordinate/convert?locations=116.3975,39.9087&coordsys=gps&output=json&key=k123");
  ASSERT_TRUE(ok);
  const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(ok->body)).object();
  EXPECT_EQ(reply.value("status").toString(), QStringLiteral("1"));
  const QStringList parts = reply.value("locations").toString().split(',');
  ASSERT_EQ(parts.size(), 2);
  const auto [lat, lng] = standin::MapWebService::gpsToMap(39.9087, 116.3975);
  EXPECT_NEAR(parts[0].toDouble(), lng, 1e-6);
  EXPECT_NEAR(parts[1].toDouble(), lat, 1e-6);

  const auto refused = client.Get("/v3/assistant/coordinate/convert?locations=116.3975,39.9087&coordsys=gps&key=bad");
  ASSERT_TRUE(refused);
  const QJsonObject no = QJsonDocument::fromJson(QByteArray::fromStdString(refused->body)).object();
  EXPECT_EQ(no.value("status").toString(), QStringLiteral("0"));
  EXPECT_FALSE(no.contains("locations"));
  service.stop();
}

}  // namespace
