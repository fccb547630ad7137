#include "tests/Classes/discover/DiscoverFixture.h"

#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Model/KRRestWeather.h"
#include "Classes/discover/KRWeatherManager.h"
#include "Classes/discover/KRWeatherView.h"
#include "tests/support/UIDriver.h"

#include <QImage>

namespace {

class KRWeatherManagerTest : public DiscoverFixture {
 protected:
  // The recorded calls are cleared after the base set-up, so the request counts in a test cover
  // only what that test asked for.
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

  // A side that is switched off gets null strings, which count as no known place, and the request
  // then names only the other side.
  static void setPlaces(bool mine, bool partners) {
    auto places = KRLocationManager::shareManager();
    places->setProvince(mine ? QStringLiteral("北京") : QString());
    places->setCity(mine ? QStringLiteral("北京") : QString());
    places->setOtherProvince(partners ? QStringLiteral("广东") : QString());
    places->setOtherCity(partners ? QStringLiteral("深圳") : QString());
  }

  struct Answer {
    // No expected answer has status 99, so it can mean "not answered yet"; the test that asks
    // without ask() polls on it.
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
    // The predicate stays false, so this just runs the loop for 0.05 seconds. A second callback
    // for the same question would arrive here and break the count below.
    runUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1);
    return answer;
  }

  // Gives one entry per weather request in the order received, so the size of the list is also the
  // number of requests. A request answered with an injected error is counted too.
  QStringList requestedCities() const {
    QStringList out;
    for (const auto& call : standin_->service().calls()) {
      if (call.path.startsWith(QLatin1String("/api/v2/weather/"))) out << call.query.value("cities").toString();
    }
    return out;
  }
};

TEST_F(KRWeatherManagerTest, CacheHoldsTwoMinutesOnTheClock) {
  // With neither place known the manager answers at once with -1 and has nothing to ask the
  // service.
  EXPECT_EQ(ask(), (Answer{-1, false, false}));
  EXPECT_TRUE(requestedCities().isEmpty());

  setPlaces(true, true);
  EXPECT_EQ(ask(), (Answer{0, true, true}));
  // Each place is written as province:city, mine first, and both travel in a single request.
  EXPECT_EQ(requestedCities(), QStringList{QStringLiteral("北京:北京,广东:深圳")});
  // The clock goes to 60 and then 119 seconds after the reply, both still served from the cache.
  // One more second makes 120 and a new request goes out, so the two-minute limit itself is
  // already too old.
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
  // The fault hits the next weather request only: the ask after it succeeds without the fault
  // being cleared.
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/weather/"), 500, 0));
  EXPECT_EQ(ask(), (Answer{-2, false, false}));
  // A failed reply must leave the flag set. Otherwise the next ask could fall back on the entry
  // cached before the refresh was wanted.
  EXPECT_TRUE(manager->refreshForced());
  EXPECT_EQ(ask(), (Answer{0, true, false}));
  EXPECT_FALSE(manager->refreshForced());
  // The three requests are the first one, the failed one and the repeat. The ask below comes from
  // the cache again because the successful reply dropped the flag.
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
  // The request already went out for the partner's place alone. Matching its single entry against
  // the places as they are now would hand the partner's weather to me.
  setPlaces(true, true);
  ASSERT_TRUE(runUntil([&] { return answer.status != 99; }, 10));
  EXPECT_EQ(answer, (Answer{-1, false, true}));

  setPlaces(true, false);
  KRWeatherManager::shareInstance()->setRefreshForced(true);
  EXPECT_EQ(ask(), (Answer{0, true, false}));
  // The cache now answers with both: mine from this reply, the partner's from the one before.
  EXPECT_EQ(ask(), (Answer{1, true, true}));
}

// The cache answers for the places it was asked for: my place, found after an answer that had only the partner's
// (the profile brought hers first), is asked for at once, not two minutes later.
TEST_F(KRWeatherManagerTest, APlaceLearntAfterTheAnswerIsAskedForAtOnce) {
  setPlaces(false, true);
  EXPECT_EQ(ask(), (Answer{-1, false, true}));
  setPlaces(true, true);
  EXPECT_EQ(ask(), (Answer{0, true, true}));
  // The second request names both places again, not just the newly learnt one. The clock has not
  // moved in between, so only the changed places can have caused it.
  EXPECT_EQ(requestedCities(), (QStringList{QStringLiteral("广东:深圳"), QStringLiteral("北京:北京,广东:深圳")}));
  EXPECT_EQ(ask(), (Answer{1, true, true}));
  EXPECT_EQ(requestedCities().size(), 2);
}

TEST_F(KRWeatherManagerTest, AnotherAccountNeverSeesTheCache) {
  setPlaces(true, true);
  EXPECT_EQ(ask(), (Answer{0, true, true}));
  auto info = KRUserInfo::shareInfo();
  // Only the signed-in user changes here; places and clock stay the same. The fresh status and the
  // second request show that the cache is tied to the account.
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"gender", 2}}));
  EXPECT_EQ(ask(), (Answer{0, true, true}));
  EXPECT_EQ(requestedCities().size(), 2);
  // With the token and the places gone, the answer must hold no weather at all, although some was
  // cached a moment ago.
  info->setAccess_token(QString());
  setPlaces(false, false);
  EXPECT_EQ(ask(), (Answer{-1, false, false}));
}

}  // namespace

namespace {

class KRWeatherViewTest : public korrintest::UITestCase {};

TEST_F(KRWeatherViewTest, ShowsIconPlaceAndDegreesOnlyForAWeatherWithIconAndCondition) {
  struct Case {
    const char* what;
    std::optional<QJsonObject> weather;
    bool shown;
  };
  const QJsonObject sunny{{"citynamecn", "深圳"}, {"temp", 23}, {"condition", "晴"}, {"icon", "0"}};
  // One case empties a value and the other removes its key, so both an empty and an absent field
  // have to keep the view hidden.
  QJsonObject noCondition = sunny;
  noCondition.insert(QStringLiteral("condition"), QString());
  QJsonObject noIcon = sunny;
  noIcon.remove(QStringLiteral("icon"));
  const Case cases[] = {
      {"icon and condition", sunny, true},
      {"an icon without a condition", noCondition, false},
      {"a condition without an icon", noIcon, false},
      {"no weather", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto view = KRWeatherView::create();
    view->setNickname(QStringLiteral("她"));
    view->setWeather(c.weather ? std::make_shared<KRRestWeather>(*c.weather) : nullptr);
    EXPECT_EQ(view->isHidden(), !c.shown);
    EXPECT_EQ(view->nicknameLabel()->text(), QStringLiteral("她"));
    // The nickname is set even on a hidden view; the other parts are checked only where there is
    // weather to show.
    if (!c.shown) continue;
    EXPECT_EQ(view->placeLabel()->text(), QStringLiteral("深圳"));
    EXPECT_EQ(view->degreeLabel()->text(), QStringLiteral("23"));
    EXPECT_EQ(view->degreeIconLabel()->text(), QStringLiteral("°"));
    ASSERT_NE(view->icon()->image(), nullptr);
    ASSERT_NE(view->locationIcon()->image(), nullptr);
  }

  // On a dark cover, laid out while it waited hidden for its weather: once the weather comes, the icon, the
  // marker and the degrees show in white, side by side without overlapping.
  auto cover = std::make_shared<ui::View>(ui::Rect(0, 100, 200, 80));
  // The cover is far darker than the threshold of 230 used below, so a white pixel can only come
  // from the view's own parts.
  cover->setBackgroundColor(ui::Color::fromRGBA255(40, 40, 60));
  window()->addSubview(cover);
  const auto view = KRWeatherView::create();
  view->setFrame(ui::Rect(10, 10, KRWeatherView::kWidth, KRWeatherView::kHeight));
  view->setNickname(QStringLiteral("我"));
  cover->addSubview(view);
  window()->layoutIfNeeded();
  view->setWeather(std::make_shared<KRRestWeather>(sunny));
  window()->layoutIfNeeded();
  // Each pair names a left and a right neighbour. The right edge of the first may touch the left
  // edge of the second but not pass it.
  for (const auto& [a, b] : std::vector<std::pair<ui::View::Ptr, ui::View::Ptr>>{
           {view->icon(), view->degreeLabel()}, {view->degreeLabel(), view->degreeIconLabel()},
           {view->nicknameLabel(), view->locationIcon()}, {view->locationIcon(), view->placeLabel()}}) {
    EXPECT_LE(a->frame().maxX(), b->frame().minX());
  }
  EXPECT_LE(view->degreeLabel()->frame().maxY(), view->placeLabel()->frame().minY());
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("weather.png")));
  // Frames are in points and the screenshot in pixels: a picture twice as wide as the window gives
  // 2, so a part at x = 10 is searched from pixel 20.
  const double scale = shot.width() / window()->bounds().width();
  // One pixel with all three channels above 230 is enough, since thin glyphs and icon edges are
  // mostly blended with the dark cover.
  const auto whiteIn = [&](const ui::View::Ptr& part) {
    const ui::Rect r = part->convertRectToView(part->bounds(), nullptr);
    for (int y = int(r.minY() * scale); y < int(r.maxY() * scale); ++y) {
      for (int x = int(r.minX() * scale); x < int(r.maxX() * scale); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 230 && c.green() > 230 && c.blue() > 230) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(whiteIn(view->icon()));
  EXPECT_TRUE(whiteIn(view->locationIcon()));
  EXPECT_TRUE(whiteIn(view->degreeLabel()));
  EXPECT_TRUE(whiteIn(view->degreeIconLabel()));
}

}  // namespace
