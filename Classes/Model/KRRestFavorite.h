#pragma once

#include "Classes/Model/KRRestfulModel.h"
#include "Platform/Foundation/Date.h"

#include <climits>
#include <memory>

class KRRestFeed;
class KRRestUser;
class KRFavorite;

// Repeat kind of an anniversary. Anything below 50 does not repeat; 54 and above count like no repeat.
enum KRFavoriteType {
  KRFavoriteTypeNoRepeat = 10,
  KRFavoriteTypeNoRepeatService = 20,  // the service's 20 to 49 are read as 20
  KRFavoriteTypeWeekly = 50,
  KRFavoriteTypeMonthly = 51,
  KRFavoriteTypeEvery100Days = 52,
  KRFavoriteTypeYearly = 53,
};

#define KRRestFavorite_FIELDS(F)                                                                \
  F(BOOL, bool, birthday, setBirthday, "")                                                      \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, date, setDate, "")                                                        \
  F(JSON, QJsonValue, type, setType, "type")                                                    \
  F(JSON, QJsonValue, desc, setDesc, "description")                                             \
  F(JSON, QJsonValue, status, setStatus, "status")                                              \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")                \
  F(JSON, QJsonValue, last_update_timestamp, setLast_update_timestamp, "last_update_timestamp") \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "owner_user_id")                         \
  F(WEAK, KRRestFeed, feed, setFeed, "")

// An anniversary: a day that happens once or repeats weekly, monthly, every 100 days or yearly, with the count
// of days to its next occurrence.
class KRRestFavorite final : public KRRestfulModel {
  FND_MODEL(KRRestFavorite, KRRestFavorite_FIELDS)

  static constexpr int kCountDownNotComputed = INT_MAX;

  KRRestFavorite() = default;
  // "date" ("yyyy-MM-dd") becomes a day number (0 when it does not parse); types 20 to 49 become 20.
  explicit KRRestFavorite(const QJsonValue& dictionary);
  explicit KRRestFavorite(const KRFavorite& row);

  [[nodiscard]] bool isBirthday() const { return birthday(); }
  [[nodiscard]] std::shared_ptr<KRFavorite> toDBModel() const;
  // A copy computes its count-down again and has no feed.
  [[nodiscard]] fnd::ObjectPtr copyWithZone() const override;
  [[nodiscard]] int gender(const std::shared_ptr<KRRestUser>& me, const std::shared_ptr<KRRestUser>& other) const;
  // The same with the signed-in couple's records.
  [[nodiscard]] int gender() const;

  // Days from today to the next occurrence: 0 on the day itself (the first day and every recurrence day),
  // positive ahead, negative for a day passed that does not repeat. Computed on the first read and kept until
  // kCountDownNotComputed is written.
  [[nodiscard]] int fireDateCountDown();
  void setFireDateCountDown(int value) { fireDateCountDown_ = value; }

  // Days to the next monthly or yearly occurrence of a day first held at `first`, counted from now.
  [[nodiscard]] static int countDownMonthRepeat(fnd::Date first);
  [[nodiscard]] static int countDownYearRepeat(fnd::Date first);

 private:
  int fireDateCountDown_ = kCountDownNotComputed;
};
