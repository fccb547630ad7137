/*
 * Checks the user, avatar, lover and weather models, with weight on archiving and on birthday
 * arithmetic. Models go through the keyed archiver and back, and are then compared by their JSON
 * or field by field. The birthday tests fix the time zone, and where the next birthday is asked
 * for also the clock, so results do not depend on the machine. The icon test points the shared
 * resource path at a temporary folder and has to put it back.
 */
#include "Classes/Model/KRRestAvatar.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestWeather.h"
#include "ModelTestSupport.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/Sandbox.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// lovers_id is 2^53 + 1, which a double would round to 9007199254740992, so a path through
// floating point shows up. The null nickname tests that null survives as null.
const char* kUser = R"({"status": 0, "realname": "r", "lovers_id": 9007199254740993, "last_login_timestamp": 1,
    "birthday": "1990-05-04", "create_timestamp": 2, "update_count": 3, "nickname": null, "id": 4,
    "last_update_timestamp": 5, "gender": 2, "avatar": {"height": 1, "host": "h", "id": 6, "path": "p", "width": 2},
    "email": "a@b.c"})";

// Archives a model and reads it back as the same type, returning null when that fails. It uses
// EXPECT because a fatal assertion cannot be used in a function that returns a value; callers that
// go on to use the result assert it themselves.
template <typename T>
std::shared_ptr<T> archivedAndBack(const T& model) {
  std::optional<fnd::Error> error;
  auto back =
      fnd::KeyedUnarchiver::unarchiveObjectWithData<T>(fnd::KeyedArchiver::archivedDataWithRootObject(model), &error);
  EXPECT_TRUE(back) << (error ? error->localizedDescription().toStdString() : "");
  return back;
}

TEST(KRRestUser, AvatarIsAlwaysThere) {
  // A missing, null or wrongly typed avatar still yields an object. The last input has a host but
  // no path, which is not enough for a URL.
  for (const char* json : {"{}", R"({"avatar": null})", R"({"avatar": "x"})", R"({"avatar": {"host": "h"}})"}) {
    KRRestUser user(object(json));
    ASSERT_TRUE(user.avatar()) << json;
    EXPECT_FALSE(user.avatar()->getURL()) << json;
  }
  EXPECT_EQ(KRRestUser(object(kUser)).avatar()->getURL()->toString(), "http://h/p");
  EXPECT_FALSE(KRRestAvatar(object(R"({"path": "p"})")).getURL());
}

TEST(KRRestUser, ArchiveAndCopyCarryEveryField) {
  KRRestUser user(object(kUser));
  auto back = archivedAndBack(user);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toJSONObject(), user.toJSONObject());
  EXPECT_TRUE(back->nickname().isNull());
  // Read as an integer, since a comparison through double could not tell this value from its
  // neighbour.
  EXPECT_EQ(back->lovers_id().toInteger(), 9007199254740993LL);
  auto copy = user.copy();
  EXPECT_EQ(copy->toJSONObject(), user.toJSONObject());
  // The copy owns a separate avatar, so changing one user's avatar leaves the other's alone.
  EXPECT_NE(copy->avatar(), user.avatar());

  KRRestLover lover(object(R"({"female_user_id": 1, "male_user_id": 2, "fell_in_love_date": "2014-02-14",
                               "last_update_timestamp": 3, "create_timestamp": 4, "id": 5})"));
  EXPECT_EQ(archivedAndBack(lover)->toJSONObject(), lover.toJSONObject());
  EXPECT_EQ(lover.copy()->toJSONObject(), lover.toJSONObject());
  KRRestAvatar avatar(object(R"({"height": 1, "host": "h", "id": 6, "path": "p", "width": 2})"));
  EXPECT_EQ(archivedAndBack(avatar)->toJSONObject(), avatar.toJSONObject());
  EXPECT_EQ(avatar.copy()->toJSONObject(), avatar.toJSONObject());
}

TEST(KRRestUser, BirthdayRules) {
  // The sign in this zone name is reversed: it is five hours behind UTC. 23:30 on 4 May is thus
  // already 5 May in UTC, and the checks below show that the local day decides.
  ZoneScope z("Etc/GMT+5");
  const auto user = [](const char* birthday) { return KRRestUser(QJsonObject{{"birthday", birthday}}); };
  // The date 1900-01-01 stands for "not set", so even a first of January does not match it.
  EXPECT_FALSE(user("1900-01-01").birthdayIsSet());
  EXPECT_FALSE(user("1900-01-01").dateIsBirthday(fnd::Date(localTime(2015, 1, 1))));
  EXPECT_FALSE(KRRestUser(object(R"({"birthday": null})")).birthdayIsSet());
  EXPECT_FALSE(user("not a date").dateIsBirthday(fnd::Date(localTime(2015, 1, 1))));
  EXPECT_TRUE(user("1990-05-04").dateIsBirthday(fnd::Date(localTime(2015, 5, 4, 23, 30))));
  EXPECT_FALSE(user("1990-05-04").dateIsBirthday(fnd::Date(localTime(2015, 5, 5, 0, 30))));

  // 29 February: the 1 March of a common year is the birthday, so its reminder still comes.
  struct LeapCase {
    QDate day;
    bool birthday;
  };
  // The year being asked about decides: 2016 has a 29 February, so its 1 March is not the
  // birthday, while in 2015 it is 1 March and not 28 February.
  for (const LeapCase& c : {LeapCase{{2016, 2, 29}, true}, LeapCase{{2015, 3, 1}, true}, LeapCase{{2016, 3, 1}, false},
                            LeapCase{{2015, 2, 28}, false}}) {
    EXPECT_EQ(user("1992-02-29").dateIsBirthday(fnd::Date(localTime(c.day.year(), c.day.month(), c.day.day()))),
              c.birthday)
        << c.day.toString(Qt::ISODate).toStdString();
  }

  struct NextCase {
    const char* birthday;
    QDate today;
    QDate next;
  };
  // Today counts as the next birthday, whereas one that fell yesterday moves on a year: 3 May seen
  // from 4 May 2015 gives 3 May 2016.
  const NextCase cases[] = {
      {"1990-05-04", {2015, 5, 4}, {2015, 5, 4}},   {"1990-05-03", {2015, 5, 4}, {2016, 5, 3}},
      {"1990-12-31", {2015, 1, 1}, {2015, 12, 31}}, {"1992-02-29", {2015, 2, 1}, {2015, 3, 1}},
      {"1992-02-29", {2016, 2, 1}, {2016, 2, 29}},
  };
  for (const NextCase& c : cases) {
    // The clock stands at ten in the morning while the expected result is midnight, so today's
    // birthday must not be skipped because its midnight has passed.
    ClockScope clock(localTime(c.today.year(), c.today.month(), c.today.day(), 10));
    const auto next = user(c.birthday).birthday_date();
    ASSERT_TRUE(next) << c.birthday;
    EXPECT_EQ(next->timeIntervalSince1970(), localTime(c.next.year(), c.next.month(), c.next.day(), 0)) << c.birthday;
  }
  // Another day in 1900 gives no date either, and neither does text that is not a date.
  EXPECT_FALSE(user("1900-03-01").birthday_date());
  EXPECT_FALSE(user("garbage").birthday_date());
}

TEST(KRRestWeather, ReadingValidityAndIcon) {
  // The service spells the key "PM2 .5" with a space. The 99 under "PM2.5" is a decoy that must
  // not be read, and the bare 3 among the alerts must be skipped.
  KRRestWeather weather(object(R"({"province": "浙江", "temp": 21, "citynamecn": "杭州", "icon": "Sunny",
      "aqi": {"CO": 1, "SO2": 2, "O3": 3, "NO2": 4, "PM2 .5": 5, "PM2.5": 99, "PM10": 6, "qualityLevel": "良", "AQI": 7},
      "alertInfo": null, "alert": [{"title": "t", "desc": "d"}, 3]})"));
  EXPECT_TRUE(weather.isVaild());
  EXPECT_EQ(weather.weatherIconName(), "sunny");
  EXPECT_EQ(weather.aqi()->PM2_5(), QJsonValue(5));
  ASSERT_EQ(weather.alertInfos().size(), 1u);
  EXPECT_EQ(weather.alertInfos()[0]->desc(), QJsonValue("d"));
  // An alert without a desc is left out of the list.
  EXPECT_TRUE(KRRestWeather(object(R"({"alert": [{"title": "t"}]})")).alertInfos().empty());
  KRRestWeather bare(object(R"({"citynamecn": ""})"));
  // The air quality object exists even when the JSON has none; its fields are then undefined.
  ASSERT_TRUE(bare.aqi());
  EXPECT_TRUE(bare.aqi()->AQI().isUndefined());
  EXPECT_FALSE(bare.isVaild());
  // A city name alone does not make a reading valid.
  EXPECT_FALSE(KRRestWeather(object(R"({"citynamecn": "杭州"})")).isVaild());
  EXPECT_TRUE(KRRestWeatherAqi(object(R"({"PM2.5": 5})")).PM2_5().isUndefined());
}

TEST(KRRestWeather, IconIsLookedUpByItsLowerCaseName) {
  QTemporaryDir resources;
  QImage pixel(1, 1, QImage::Format_ARGB32);
  pixel.fill(Qt::red);
  // Fails before the shared path is touched, so leaving the test here needs no clean-up.
  ASSERT_TRUE(pixel.save(resources.filePath("sunny.png")));
  const QString oldResources = fnd::Sandbox::resourcesPath();
  fnd::Sandbox::setResourcesPath(resources.path());
  // Named images are cached for the whole process, so the cache is emptied after each change of
  // the path; otherwise an earlier lookup could answer.
  ui::Image::clearNamedCache();
  EXPECT_TRUE(KRRestWeather(object(R"({"icon": "Sunny"})")).weatherIcon());
  EXPECT_FALSE(KRRestWeather(object(R"({"icon": "Rain"})")).weatherIcon());
  EXPECT_FALSE(KRRestWeather(object("{}")).weatherIcon());
  fnd::Sandbox::setResourcesPath(oldResources);
  ui::Image::clearNamedCache();
}

TEST(KRRestWeather, ArchiveKeepsItsSixKeysAndTheAirQuality) {
  KRRestWeather weather(object(R"({"province": "浙江", "updateTime": "u", "temp": 21, "url": "w", "citynamecn": "杭州",
      "conditionId": 3, "cityId": 8, "condition": "晴", "icon": "sunny", "alertInfo": 1, "alert": [{"title": "t"}],
      "aqi": {"CO": 1.5, "SO2": 2, "O3": 3, "NO2": 4, "PM2 .5": 5, "PM10": 6, "qualityLevel": "良", "AQI": 7}})"));
  auto back = archivedAndBack(weather);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->province(), QJsonValue("浙江"));
  EXPECT_EQ(back->temp(), QJsonValue(21));
  EXPECT_EQ(back->citynamecn(), QJsonValue("杭州"));
  EXPECT_EQ(back->conditionId(), QJsonValue(3));
  EXPECT_EQ(back->icon(), QJsonValue("sunny"));
  // These were set before archiving and come back undefined, because the archive does not carry
  // them. The alerts are dropped too.
  for (const QJsonValue& v : {back->updateTime(), back->url(), back->cityId(), back->condition()}) {
    EXPECT_TRUE(v.isUndefined());
  }
  EXPECT_TRUE(back->alertInfos().empty());
  ASSERT_TRUE(back->aqi());
  EXPECT_EQ(back->aqi()->toJSONObject(), weather.aqi()->toJSONObject());
}

}  // namespace
