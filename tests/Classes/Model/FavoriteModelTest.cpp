#include "Classes/DB/rows/KRComment.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestUser.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

struct CountDownCase {
  const char* what;
  QDate today;
  const char* first;  // "yyyy-MM-dd"
  int type;
  int expected;
};

const CountDownCase kCountDowns[] = {
    {"first day, no repeat", {2015, 3, 1}, "2015-03-01", 20, 0},
    {"first day, weekly", {2015, 3, 1}, "2015-03-01", 50, 0},
    {"first day, monthly", {2015, 3, 1}, "2015-03-01", 51, 0},
    {"first day, every 100", {2015, 3, 1}, "2015-03-01", 52, 0},
    {"first day, yearly", {2015, 3, 1}, "2015-03-01", 53, 0},
    {"no repeat, 3 days ago", {2015, 3, 4}, "2015-03-01", 20, -3},
    {"no repeat, 5 days ahead", {2015, 3, 1}, "2015-03-06", 10, 5},
    {"weekly, 5 days ahead", {2015, 3, 1}, "2015-03-06", 50, 5},
    {"weekly, 9 days ago", {2015, 3, 10}, "2015-03-01", 50, 5},
    {"weekly, recurrence day", {2015, 3, 15}, "2015-03-01", 50, 0},
    {"every 100, 250 days ago", {2015, 9, 8}, "2015-01-01", 52, 50},
    {"every 100, recurrence day", {2015, 4, 11}, "2015-01-01", 52, 0},
    {"monthly on the 31st, 10 Feb", {2015, 2, 10}, "2015-01-31", 51, 18},
    {"monthly on the 31st, 28 Feb is its day", {2015, 2, 28}, "2015-01-31", 51, 0},
    {"monthly on the 31st, 28 Feb of a leap year", {2016, 2, 28}, "2015-01-31", 51, 1},
    {"monthly on the 31st, 31 Mar", {2015, 3, 31}, "2015-01-31", 51, 0},
    {"monthly on the 30th, 31 Jan to 28 Feb", {2015, 1, 31}, "2014-12-30", 51, 28},
    {"monthly on the 31st, 1 Apr to 30 Apr", {2015, 4, 1}, "2015-01-31", 51, 29},
    {"monthly on the 15th, 20 Apr", {2015, 4, 20}, "2015-01-15", 51, 25},
    {"monthly on the 31st, 31 Dec to 31 Jan", {2015, 12, 31}, "2015-01-31", 51, 0},
    {"monthly on the 31st, 1 Dec", {2015, 12, 1}, "2015-01-31", 51, 30},
    {"yearly, its day", {2015, 3, 5}, "2010-03-05", 53, 0},
    {"yearly, day after", {2015, 3, 6}, "2010-03-05", 53, 365},
    {"yearly, before in the year", {2015, 3, 1}, "2010-03-05", 53, 4},
    {"yearly 29 Feb, 15 Jan of a common year", {2015, 1, 15}, "2012-02-29", 53, 44},
    {"yearly 29 Feb, 28 Feb of a common year", {2015, 2, 28}, "2012-02-29", 53, 0},
    {"yearly 29 Feb, 1 Mar before a leap year", {2015, 3, 1}, "2012-02-29", 53, 365},
    {"yearly 29 Feb, 1 Mar before a common year", {2016, 3, 1}, "2012-02-29", 53, 364},
    {"yearly 29 Feb, its day in a leap year", {2016, 2, 29}, "2012-02-29", 53, 0},
    {"kind 54 counts like no repeat", {2015, 3, 4}, "2015-03-01", 54, -3},
    {"kind 35 reads as 20", {2015, 3, 4}, "2015-03-01", 35, -3},
};

TEST(KRRestFavorite, CountDownTableAcrossZonesAndHours) {
  for (const char* zone : {"Asia/Shanghai", "UTC", "Etc/GMT+5", "America/New_York", "Pacific/Kiritimati"}) {
    ZoneScope z(zone);
    ASSERT_TRUE(z.ok()) << zone;
    for (const int hour : {0, 12, 23}) {
      for (const CountDownCase& c : kCountDowns) {
        ClockScope clock(localTime(c.today.year(), c.today.month(), c.today.day(), hour, hour == 23 ? 59 : 0));
        QJsonObject json{{"id", 1}, {"date", QString::fromLatin1(c.first)}, {"type", c.type}};
        KRRestFavorite favorite(json);
        EXPECT_EQ(favorite.fireDateCountDown(), c.expected) << c.what << " in " << zone << " at " << hour;
      }
    }
  }
}

TEST(KRRestFavorite, CountDownIsCachedUntilReset) {
  ZoneScope z("Asia/Shanghai");
  ClockScope clock(localTime(2015, 3, 4));
  KRRestFavorite favorite(object(R"({"date": "2015-03-01", "type": 20})"));
  EXPECT_EQ(favorite.fireDateCountDown(), -3);
  fnd::Clock::setVirtualNow(localTime(2015, 3, 5));
  EXPECT_EQ(favorite.fireDateCountDown(), -3);
  favorite.setFireDateCountDown(KRRestFavorite::kCountDownNotComputed);
  EXPECT_EQ(favorite.fireDateCountDown(), -4);
  // A copy starts uncomputed, without feed, and no birthday.
  auto feed = std::make_shared<KRRestFeed>();
  favorite.setFeed(feed);
  favorite.setBirthday(true);
  favorite.setFireDateCountDown(99);
  auto copy = favorite.copy();
  EXPECT_EQ(copy->fireDateCountDown(), -4);
  EXPECT_FALSE(copy->feed());
  EXPECT_FALSE(copy->isBirthday());
  EXPECT_EQ(copy->date(), favorite.date());
}

TEST(KRRestFavorite, ReadsServiceJsonAndRows) {
  ZoneScope z("Etc/GMT+5");
  struct TypeCase {
    QJsonValue in;
    QJsonValue out;
  };
  for (const TypeCase& c : std::initializer_list<TypeCase>{{19, 19},
                                                           {20, 20},
                                                           {35, 20},
                                                           {49, 20},
                                                           {50, 50},
                                                           {"35", 20},
                                                           {QJsonValue(QJsonValue::Null), QJsonValue()}}) {
    KRRestFavorite f(QJsonObject{{"type", c.in}});
    if (c.in.isNull()) {
      EXPECT_TRUE(f.type().isNull());
    } else {
      EXPECT_EQ(f.type(), c.out) << c.in.toVariant().toString().toStdString();
    }
  }
  // "2015-03-01" is day 16496 in every zone; a date that does not parse gives 0.
  KRRestFavorite f(object(R"({"id": 7, "date": "2015-03-01", "type": 53, "description": "d", "status": 1,
                              "create_timestamp": 10, "last_update_timestamp": 11, "owner_user_id": 12})"));
  EXPECT_EQ(f.date(), QJsonValue(16496));
  EXPECT_EQ(f.desc(), QJsonValue("d"));
  EXPECT_EQ(KRRestFavorite(object(R"({"date": "yesterday"})")).date(), QJsonValue(0));
  EXPECT_EQ(KRRestFavorite(object("{}")).date(), QJsonValue(0));
  auto row = f.toDBModel();
  EXPECT_EQ(row->tableName(), "favorite");
  EXPECT_EQ(row->desc(), QJsonValue("d"));
  KRRestFavorite back(*row);
  for (const char* key :
       {"id", "date", "type", "desc", "status", "create_timestamp", "last_update_timestamp", "owner_user_id"}) {
    EXPECT_EQ(std::get<QJsonValue>(back.valueForKey(QString::fromLatin1(key))),
              std::get<QJsonValue>(f.valueForKey(QString::fromLatin1(key))))
        << key;
  }
}

TEST(KRRestFavorite, GenderIsTheOwners) {
  auto me = std::make_shared<KRRestUser>(object(R"({"id": 5, "gender": 2})"));
  auto other = std::make_shared<KRRestUser>(object(R"({"id": 6, "gender": 1})"));
  EXPECT_EQ(KRRestFavorite(object(R"({"owner_user_id": 5})")).gender(me, other), 2);
  EXPECT_EQ(KRRestFavorite(object(R"({"owner_user_id": "6"})")).gender(me, other), 1);
}

TEST(KRRestComment, DefaultsAndRowRoundTrip) {
  EXPECT_EQ(KRRestComment(object(R"({"id": 1})")).type(), QJsonValue(1));
  EXPECT_TRUE(KRRestComment(object(R"({"type": null})")).type().isNull());
  KRRestComment c(object(R"({"id": 9007199254740993, "content": "hi", "comment_to_note_id": 3,
                             "comment_to_comment_id": 0, "type": 2, "create_timestamp": 100, "owner_user_id": 4})"));
  auto row = c.toDBModel();
  EXPECT_EQ(row->tableName(), "comment");
  EXPECT_EQ(row->attributesName().size(), 7);
  KRRestComment back(*row);
  EXPECT_EQ(back.toJSONObject(), c.toJSONObject());
  EXPECT_EQ(back.id().toInteger(), 9007199254740993LL);
}

}  // namespace
