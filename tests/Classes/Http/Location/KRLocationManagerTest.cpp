#include "Classes/Http/Location/KRLocationManager.h"
#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/Clock.h"
#include "standin/map/MapWebService.h"
#include "tests/Classes/Http/ServiceRoadFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <vector>

namespace {

standin::MapWebService& mapService() {
  static std::unique_ptr<standin::MapWebService> service = [] {
    auto s = std::make_unique<standin::MapWebService>(
        KRAppConfiguration::string(QStringLiteral("map"), QStringLiteral("web_service_key")));
    if (!s->start()) {
      std::abort();
    }
    KRAppConfiguration::overrideSection(QStringLiteral("map"),
                                        QJsonObject{{QStringLiteral("web_service_host"), s->hostAndPort()}});
    return s;
  }();
  return *service;
}

class Location : public ServiceRoad {
 protected:
  void SetUp() override {
    ServiceRoad::SetUp();
    map_ = &mapService();
    map_->service().clearFaults();
    map_->service().clearCalls();
    fnd::LocationManager::resetScript();
    clients::MapSearch::resetScript();
    fnd::LocationManager::setAuthorizationStatus(fnd::AuthorizationStatus::AuthorizedWhenInUse);
  }
  void TearDown() override {
    // Reports are sent without a caller waiting: let them land before the next test looks.
    for (const auto& manager : managers_) {
      EXPECT_TRUE(runUntil([&] { return !manager->isReporting(); }, 10));
    }
    managers_.clear();
    fnd::LocationManager::resetScript();
    clients::MapSearch::resetScript();
    ServiceRoad::TearDown();
  }

  // A request whose answers are collected.
  std::shared_ptr<std::vector<int>> request(const std::shared_ptr<KRLocationManager>& manager) {
    auto answers = std::make_shared<std::vector<int>>();
    manager->currentLocationComplete([answers](int code) { answers->push_back(code); });
    return answers;
  }

  static fnd::Location fix(double latitude, double longitude, double age = 0) {
    fnd::Location l;
    l.latitude = latitude;
    l.longitude = longitude;
    l.timestamp = fnd::Clock::now() - age;
    return l;
  }

  [[nodiscard]] std::vector<standin::Service::RecordedCall> reports() const {
    std::vector<standin::Service::RecordedCall> out;
    for (const auto& call : standin_->service().calls()) {
      if (call.path == QLatin1String("/api/v2/location/loverloc/")) {
        out.push_back(call);
      }
    }
    return out;
  }

  std::shared_ptr<KRLocationManager> make() {
    managers_.push_back(KRLocationManager::make());
    return managers_.back();
  }

  standin::MapWebService* map_ = nullptr;
  std::vector<std::shared_ptr<KRLocationManager>> managers_;
};

TEST_F(Location, AuthorisationStatesDecideWhetherTheDeviceIsAskedAndWhetherARequestIsRefused) {
  struct Case {
    fnd::AuthorizationStatus status;
    bool asked;
    bool denied;
  };
  const std::vector<Case> cases = {{fnd::AuthorizationStatus::NotDetermined, true, false},
                                   {fnd::AuthorizationStatus::Restricted, false, false},
                                   {fnd::AuthorizationStatus::Denied, false, true},
                                   {fnd::AuthorizationStatus::AuthorizedWhenInUse, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    fnd::LocationManager::resetScript();
    fnd::LocationManager::setAuthorizationStatus(c.status);
    auto manager = make();
    EXPECT_EQ(fnd::LocationManager::requestCount(), c.asked ? 1 : 0);
    EXPECT_EQ(KRLocationManager::locationServicesDenied(), c.denied);
    EXPECT_EQ(manager->locationManager()->desiredAccuracy(), fnd::LocationManager::kAccuracyBest);
    EXPECT_EQ(manager->locationManager()->distanceFilter(), 500);
    auto answers = request(manager);
    if (c.denied) {
      EXPECT_EQ(*answers, std::vector<int>{KRLocationResultDenied});
      EXPECT_FALSE(manager->locationManager()->isUpdating());
    } else {
      EXPECT_TRUE(answers->empty());
      EXPECT_TRUE(manager->locationManager()->isUpdating());
    }
    // Without a usable fix every waiting request gives up after eight seconds.
    advance(8);
    if (!c.denied) {
      EXPECT_EQ(*answers, std::vector<int>{KRLocationResultTimeout});
    }
  }

  // The user's answer to the permission request becomes the status.
  fnd::LocationManager::resetScript();
  fnd::LocationManager::setAuthorizationAnswer(fnd::AuthorizationStatus::Denied);
  auto manager = make();
  EXPECT_TRUE(KRLocationManager::locationServicesDenied());
}

TEST_F(Location, AFreshFixIsConvertedLookedUpStoredAndReported) {
  auto& analytics = clients::AnalyticsClient::shared();
  clients::AnalyticsSettings settings;
  settings.appKey = QStringLiteral("k");
  ASSERT_TRUE(analytics.start(settings));
  auto manager = make();
  auto answers = request(manager);
  fnd::LocationManager::deliverFix(fix(39.9150, 116.3910));
  ASSERT_TRUE(runUntil([&] { return !answers->empty(); }, 10));
  EXPECT_EQ(*answers, std::vector<int>{KRLocationResultSuccess});
  EXPECT_FALSE(manager->locationManager()->isUpdating());

  // Analytics hears the device's own fix, before any conversion.
  QFile log(analytics.logPath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  QList<QJsonObject> located;
  for (const QByteArray& line : log.readAll().split('\n')) {
    const QJsonObject record = QJsonDocument::fromJson(line).object();
    if (record.value(QStringLiteral("kind")) == QStringLiteral("location")) located << record;
  }
  analytics.resetForTests();
  ASSERT_EQ(located.size(), 1);
  EXPECT_EQ(located[0].value(QStringLiteral("latitude")).toDouble(), 39.9150);
  EXPECT_EQ(located[0].value(QStringLiteral("longitude")).toDouble(), 116.3910);

  ASSERT_EQ(map_->service().calls().size(), 1U);
  const auto calls = map_->service().calls();
  const auto& asked = calls[0];
  EXPECT_EQ(asked.query.value("locations").toString(), QStringLiteral("116.39100000,39.91500000"));
  EXPECT_EQ(asked.query.value("coordsys").toString(), QStringLiteral("gps"));
  EXPECT_EQ(asked.query.value("output").toString(), QStringLiteral("json"));
  EXPECT_EQ(asked.query.value("key").toString(), QStringLiteral("a8e2c6f0b4d9e1a7c3f5b0d8e2a6c4f1"));

  const auto [lat, lng] = standin::MapWebService::gpsToMap(39.9150, 116.3910);
  EXPECT_NEAR(manager->coordinate2D().latitude, lat, 2e-5);
  EXPECT_NEAR(manager->coordinate2D().longitude, lng, 2e-5);
  const auto searches = clients::MapSearch::requests();
  ASSERT_EQ(searches.size(), 1U);
  EXPECT_EQ(searches[0].radius, 500);
  EXPECT_TRUE(searches[0].requireExtension);
  EXPECT_EQ(manager->search()->key(), QStringLiteral("c4e1a9f3b6d0e2c8a5f7b3d1e9c6a0f2"));

  EXPECT_EQ(manager->province(), QStringLiteral("北京"));
  EXPECT_EQ(manager->city(), QStringLiteral("北京"));
  EXPECT_EQ(manager->detailAddr(), QStringLiteral("北京市东城区东华门街道"));
  ASSERT_TRUE(manager->pois());
  EXPECT_EQ(manager->place(), manager->pois()->front().name);
  const auto info = KRUserInfo::shareInfo();
  EXPECT_EQ(info->my_location(), manager->coordinateString());
  EXPECT_EQ(info->my_city(), QStringLiteral("北京:北京"));

  ASSERT_TRUE(runUntil([&] { return !reports().empty(); }, 10));
  EXPECT_EQ(reports()[0].body.value("location").toString(), manager->coordinateString());
  EXPECT_EQ(reports()[0].body.value("city").toString(), QStringLiteral("北京:北京"));
}

TEST_F(Location, StaleFixesErrorsAndUnansweredLookupsEndInTheTimeout) {
  struct Case {
    const char* name;
    std::function<void()> act;
    bool converted;
  };
  const std::vector<Case> cases = {
      {"fix twenty seconds old", [] { fnd::LocationManager::deliverFix(fix(39.915, 116.391, 20)); }, false},
      {"fix twenty seconds ahead", [] { fnd::LocationManager::deliverFix(fix(39.915, 116.391, -20)); }, false},
      {"device error",
       [] {
         fnd::LocationManager::deliverError(fnd::Error{fnd::LocationManager::kErrorDomain, 0, {}});
       },
       false},
      {"failed lookup",
       [] {
         clients::MapSearch::setMode(clients::MapSearch::Mode::Fail);
         fnd::LocationManager::deliverFix(fix(39.915, 116.391));
       },
       true},
      {"silent lookup",
       [] {
         clients::MapSearch::setMode(clients::MapSearch::Mode::Silent);
         fnd::LocationManager::deliverFix(fix(39.915, 116.391));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    map_->service().clearCalls();
    clients::MapSearch::resetScript();
    auto manager = make();
    auto answers = request(manager);
    c.act();
    drainMainQueue();
    EXPECT_TRUE(answers->empty());
    EXPECT_EQ(map_->service().calls().size(), c.converted ? 1U : 0U);
    advance(7.9);
    EXPECT_TRUE(answers->empty());
    advance(0.1);
    EXPECT_EQ(*answers, std::vector<int>{KRLocationResultTimeout});
    manager->locationManager()->stopUpdatingLocation();
  }
}

TEST_F(Location, NoCityAnswersMinusThreeAndKeepsThePreviousPlace) {
  auto manager = make();
  auto first = request(manager);
  fnd::LocationManager::deliverFix(fix(31.2380, 121.4850));
  ASSERT_TRUE(runUntil([&] { return !first->empty(); }, 10));
  ASSERT_EQ(manager->city(), QStringLiteral("上海"));

  auto second = request(manager);
  fnd::LocationManager::deliverFix(fix(10, 10));  // far out at sea
  ASSERT_TRUE(runUntil([&] { return !second->empty(); }, 10));
  EXPECT_EQ(*second, std::vector<int>{KRLocationResultNoCity});
  EXPECT_EQ(manager->city(), QStringLiteral("上海"));
  EXPECT_EQ(manager->province(), QStringLiteral("上海"));
  EXPECT_EQ(manager->coordinate2D().latitude, 10);  // outside China the service leaves it be
}

TEST_F(Location, WithoutAUsableConversionTheGpsPositionIsUsed) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"wrong key: no locations in the reply",
       [] {
         KRAppConfiguration::overrideSection("map", QJsonObject{{"web_service_key", "0000"}});
       }},
      {"no answer within two seconds", [this] { map_->service().injectFault(standin::Fault::delay("/", 4)); }},
      {"service error", [this] { map_->service().injectFault(standin::Fault::httpStatus("/", 500, 500)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonValue key = KRAppConfiguration::value("map", "web_service_key");
    c.arrange();
    auto manager = make();
    auto answers = request(manager);
    fnd::LocationManager::deliverFix(fix(39.9150, 116.3910));
    ASSERT_TRUE(runUntil([&] { return !answers->empty(); }, 10));
    EXPECT_EQ(*answers, std::vector<int>{KRLocationResultSuccess});
    EXPECT_EQ(manager->coordinate2D().latitude, 39.9150);
    EXPECT_EQ(manager->coordinate2D().longitude, 116.3910);
    KRAppConfiguration::overrideSection("map", QJsonObject{{"web_service_key", key}});
    map_->service().clearFaults();
  }
}

TEST_F(Location, EveryWaitingRequestIsAnsweredOnceAndOnlyItsOwnTimerGivesUp) {
  auto manager = make();
  auto first = request(manager);
  advance(5);
  auto second = request(manager);
  advance(3);
  EXPECT_EQ(*first, std::vector<int>{KRLocationResultTimeout});
  EXPECT_TRUE(second->empty());
  fnd::LocationManager::deliverFix(fix(23.1190, 113.3270));
  ASSERT_TRUE(runUntil([&] { return !second->empty(); }, 10));
  EXPECT_EQ(*second, std::vector<int>{KRLocationResultSuccess});
  ASSERT_TRUE(runUntil([&] { return !manager->isReporting(); }, 10));
  advance(10);
  EXPECT_EQ(first->size(), 1U);
  EXPECT_EQ(second->size(), 1U);

  auto third = request(manager);
  auto fourth = request(manager);
  fnd::LocationManager::deliverFix(fix(30.6570, 104.0800));
  ASSERT_TRUE(runUntil([&] { return !third->empty() && !fourth->empty(); }, 10));
  EXPECT_EQ(*third, std::vector<int>{KRLocationResultSuccess});
  EXPECT_EQ(*fourth, std::vector<int>{KRLocationResultSuccess});
  EXPECT_EQ(manager->city(), QStringLiteral("成都"));
  EXPECT_EQ(manager->waitingCount(), 0U);
}

TEST_F(Location, APositionNearZeroIsAnsweredButNotReported) {
  clients::MapSearch::setPlaces({{"测试省", "测试市", "测试区", "测试街道", 0.5, 0.5, {}}});
  auto manager = make();
  auto answers = request(manager);
  fnd::LocationManager::deliverFix(fix(0.5, 0.5));
  ASSERT_TRUE(runUntil([&] { return !answers->empty(); }, 10));
  EXPECT_EQ(*answers, std::vector<int>{KRLocationResultSuccess});
  EXPECT_EQ(manager->coordinateString(), QStringLiteral("0.500000:0.500000"));
  EXPECT_FALSE(manager->place());
  EXPECT_FALSE(manager->pois());
  standin_test::spin(200);
  EXPECT_TRUE(reports().empty());
}

class LocationTexts : public korrintest::TestCase {};
class DeviceLocation : public korrintest::TestCase {};

TEST_F(LocationTexts, AdministrativeWordsAndTheCoordinateText) {
  const std::vector<std::pair<QString, QString>> names = {
      {"广东省", "广东"},         {"北京市", "北京"},         {"新疆维吾尔自治区", "新疆"},
      {"广西壮族自治区", "广西"}, {"香港特别行政区", "香港"}, {"延边朝鲜族自治州", "延边朝鲜族"},
      {"城区中心", "城中心"},     {"宁夏回族自治区", "宁夏"}};
  for (const auto& [name, plain] : names) {
    EXPECT_EQ(KRLocationManager::removeAdministrativeWords(name), plain) << name.toStdString();
  }
  auto manager = KRLocationManager::make();
  manager->setCoordinate2D({39.9, 116.4});
  EXPECT_EQ(manager->coordinateString(), QStringLiteral("39.900000:116.400000"));
}

TEST_F(DeviceLocation, TheDistanceFilterHoldsBackFixesCloserThanItToTheLastOne) {
  fnd::LocationManager::resetScript();
  fnd::LocationManager::setAuthorizationStatus(fnd::AuthorizationStatus::AuthorizedWhenInUse);
  struct Recorder : fnd::LocationManagerDelegate {
    std::vector<fnd::Location> seen;
    void didUpdateLocations(fnd::LocationManager&, const std::vector<fnd::Location>& locations) override {
      seen.insert(seen.end(), locations.begin(), locations.end());
    }
  };
  auto recorder = std::make_shared<Recorder>();
  auto manager = fnd::LocationManager::make();
  manager->setDelegate(recorder);
  manager->setDistanceFilter(500);
  manager->startUpdatingLocation();
  // About 111 m per thousandth of a degree of latitude.
  for (double lat : {30.000, 30.002, 30.004, 30.005, 30.010, 30.0101}) {
    fnd::LocationManager::deliverFix({lat, 104.0, 5, fnd::Clock::now()});
  }
  drainMainQueue();
  std::vector<double> latitudes;
  for (const auto& l : recorder->seen) {
    latitudes.push_back(l.latitude);
  }
  EXPECT_EQ(latitudes, (std::vector<double>{30.000, 30.005, 30.010}));
  manager->stopUpdatingLocation();
  fnd::LocationManager::deliverFix({31, 104.0, 5, fnd::Clock::now()});
  drainMainQueue();
  EXPECT_EQ(recorder->seen.size(), 3U);
  fnd::LocationManager::resetScript();
}

}  // namespace
