#include "tests/Classes/discover/DiscoverFixture.h"

#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/discover/KRWeatherManager.h"

namespace {

class KRWeatherManagerTest : public DiscoverFixture {
 protected:
  void SetUp() override {
    DiscoverFixture::SetUp();
    KRWeatherManager::resetSharedForTests();
    setPlaces(false, false);
    standin_->service().clearCalls();
    standin_->service().clearFaults();
  }
  void TearDown() override {
    setPlaces(false, false);
    standin_->service().clearFaults();
    KRWeatherManager::resetSharedForTests();
    DiscoverFixture::TearDown();
  }

  static void setPlaces(bool mine, bool partners) {
    auto places = KRLocationManager::shareManager();
    places->setProvince(mine ? QStringLiteral("北京") : QString());
    places->setCity(mine ? QStringLiteral("北京") : QString());
    places->setOtherProvince(partners ? QStringLiteral("广东") : QString());
    places->setOtherCity(partners ? QStringLiteral("深圳") : QString());
  }

  struct Answer {
    int status = 99;
    bool mine = false;
    bool partners = false;
    bool operator==(const Answer&) const = default;
  };

  // Asks once and waits for the single answer.
  Answer ask() {
    int calls = 0;
    Answer answer;
    KRWeatherManager::shareInstance()->currentWeatherWithComplete(
        [&](KRWeatherStatus status, std::shared_ptr<KRRestWeather> mine, std::shared_ptr<KRRestWeather> partners) {
          ++calls;
          answer = {status, mine != nullptr, partners != nullptr};
        });
    EXPECT_TRUE(runUntil([&] { return calls > 0; }, 10));
    runUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1);
    return answer;
  }

  QStringList requestedCities() const {
    QStringList out;
    for (const auto& call : standin_->service().calls()) {
      if (call.path.startsWith(QLatin1String("/api/v2/weather/"))) out << call.query.value("cities").toString();
    }
    return out;
  }
};

TEST_F(KRWeatherManagerTest, CacheHoldsTwoMinutesOnTheClock) {
  EXPECT_EQ(ask(), (Answer{-1, false, false}));
  EXPECT_TRUE(requestedCities().isEmpty());

  setPlaces(true, true);
  EXPECT_EQ(ask(), (Answer{0, true, true}));
  EXPECT_EQ(requestedCities(), QStringList{QStringLiteral("北京:北京,广东:深圳")});
  advance(60);
  EXPECT_EQ(ask(), (Answer{1, true, true}));
  advance(59);
  EXPECT_EQ(ask(), (Answer{1, true, true}));
  EXPECT_EQ(requestedCities().size(), 1);
  advance(1);
  EXPECT_EQ(ask(), (Answer{0, true, true}));
  EXPECT_EQ(requestedCities().size(), 2);
}

TEST_F(KRWeatherManagerTest, ForcedRefreshSkipsTheCacheUntilASuccessfulReply) {
  setPlaces(true, false);
  EXPECT_EQ(ask(), (Answer{0, true, false}));
  auto manager = KRWeatherManager::shareInstance();
  manager->setRefreshForced(true);
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/weather/"), 500, 0));
  EXPECT_EQ(ask(), (Answer{-2, false, false}));
  EXPECT_TRUE(manager->refreshForced());
  EXPECT_EQ(ask(), (Answer{0, true, false}));
  EXPECT_FALSE(manager->refreshForced());
  EXPECT_EQ(requestedCities().size(), 3);
  EXPECT_EQ(ask(), (Answer{1, true, false}));
}

TEST_F(KRWeatherManagerTest, OneEntryBelongsToTheSideAskedForAndKeepsTheOther) {
  setPlaces(false, true);
  EXPECT_EQ(ask(), (Answer{-1, false, true}));
  EXPECT_EQ(requestedCities(), QStringList{QStringLiteral("广东:深圳")});

  // My place arrives while the partner's weather is on its way: the answer is still the partner's.
  KRWeatherManager::shareInstance()->setRefreshForced(true);
  Answer answer;
  KRWeatherManager::shareInstance()->currentWeatherWithComplete(
      [&](KRWeatherStatus status, std::shared_ptr<KRRestWeather> mine, std::shared_ptr<KRRestWeather> partners) {
        answer = {status, mine != nullptr, partners != nullptr};
      });
  setPlaces(true, true);
  ASSERT_TRUE(runUntil([&] { return answer.status != 99; }, 10));
  EXPECT_EQ(answer, (Answer{-1, false, true}));

  setPlaces(true, false);
  KRWeatherManager::shareInstance()->setRefreshForced(true);
  EXPECT_EQ(ask(), (Answer{0, true, false}));
  // The cache now answers with both: mine from this reply, the partner's from the one before.
  EXPECT_EQ(ask(), (Answer{1, true, true}));
}

TEST_F(KRWeatherManagerTest, AnotherAccountNeverSeesTheCache) {
  setPlaces(true, true);
  EXPECT_EQ(ask(), (Answer{0, true, true}));
  auto info = KRUserInfo::shareInfo();
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"gender", 2}}));
  EXPECT_EQ(ask(), (Answer{0, true, true}));
  EXPECT_EQ(requestedCities().size(), 2);
  info->setAccess_token(QString());
  setPlaces(false, false);
  EXPECT_EQ(ask(), (Answer{-1, false, false}));
}

}  // namespace
