#include "Classes/Model/KRRestFavorite.h"

#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/NSDate+Extension.h"

#include <QDate>

FND_DEFINE_MODEL(KRRestFavorite, KRRestfulModel, KRRestFavorite_FIELDS)

namespace {

QJsonValue serviceType(const QJsonValue& type) {
  const qint64 t = fnd::integerValueOf(type);
  return t >= 20 && t <= 49 ? QJsonValue(KRFavoriteTypeNoRepeatService) : type;
}

int clampToInt(qint64 n) { return n > INT_MAX - 1 ? INT_MAX - 1 : n < INT_MIN ? INT_MIN : int(n); }

}  // namespace

KRRestFavorite::KRRestFavorite(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), d);
  setDate(QJsonValue(NSDate_Extension::dateNumberFromDateString(d.value(QLatin1StringView("date")).toString())));
  setType(serviceType(type()));
}

KRRestFavorite::KRRestFavorite(const KRFavorite& row) {
  setId(row.id());
  setDate(row.date());
  setLast_update_timestamp(row.last_update_timestamp());
  setType(row.type());
  setDesc(row.desc());
  setStatus(row.status());
  setOwner_user_id(row.owner_user_id());
  setCreate_timestamp(row.create_timestamp());
}

std::shared_ptr<KRFavorite> KRRestFavorite::toDBModel() const {
  auto row = std::make_shared<KRFavorite>();
  row->setId(id());
  row->setDate(date());
  row->setType(type());
  row->setStatus(status());
  row->setCreate_timestamp(create_timestamp());
  row->setOwner_user_id(owner_user_id());
  row->setLast_update_timestamp(last_update_timestamp());
  row->setDesc(desc());
  return row;
}

fnd::ObjectPtr KRRestFavorite::copyWithZone() const {
  auto copy = std::static_pointer_cast<KRRestFavorite>(KRRestfulModel::copyWithZone());
  copy->setBirthday(false);
  copy->setFireDateCountDown(kCountDownNotComputed);
  return copy;
}

int KRRestFavorite::gender() const {
  const auto info = KRUserInfo::shareInfo();
  return gender(info->me(), info->other());
}

int KRRestFavorite::gender(const std::shared_ptr<KRRestUser>& me, const std::shared_ptr<KRRestUser>& other) const {
  const bool mine = me && fnd::integerValueOf(owner_user_id()) == fnd::integerValueOf(me->id());
  const auto& who = mine ? me : other;
  return who ? int(fnd::integerValueOf(who->gender())) : 0;
}

int KRRestFavorite::fireDateCountDown() {
  if (fireDateCountDown_ != kCountDownNotComputed) {
    return fireDateCountDown_;
  }
  const qint64 today = NSDate_Extension::dateToDateNumber(fnd::Date::now());
  const qint64 d = fnd::integerValueOf(date());
  const qint64 t = fnd::integerValueOf(type());
  // Day numbers beyond any calendar (from a damaged record) count like a day that does not repeat.
  constexpr qint64 kCalendarDays = 2000000;
  qint64 result = 0;
  if (d == today) {
    result = 0;
  } else if (t < KRFavoriteTypeWeekly || d > today || t > KRFavoriteTypeYearly || d < -kCalendarDays) {
    result = d - today;
  } else if (t == KRFavoriteTypeWeekly) {
    // Every kind gives 0 on its own recurrence day, like the yearly kind.
    const qint64 r = (today - d) % 7;
    result = r == 0 ? 0 : 7 - r;
  } else if (t == KRFavoriteTypeMonthly) {
    result = countDownMonthRepeat(NSDate_Extension::dateFromNumber(int(d)));
  } else if (t == KRFavoriteTypeEvery100Days) {
    const qint64 r = (today - d) % 100;
    result = r == 0 ? 0 : 100 - r;
  } else {
    result = countDownYearRepeat(NSDate_Extension::dateFromNumber(int(d)));
  }
  fireDateCountDown_ = clampToInt(result);
  return fireDateCountDown_;
}

int KRRestFavorite::countDownMonthRepeat(fnd::Date first) {
  const int a = NSDate_Extension::getDay(first);
  const fnd::Date now = fnd::Date::now();
  const QDate today(NSDate_Extension::getYear(now), NSDate_Extension::getMonth(now), NSDate_Extension::getDay(now));
  const int thisMonthDay = std::min(a, today.daysInMonth());
  if (today.day() <= thisMonthDay) {
    return thisMonthDay - today.day();
  }
  // Day a of the following month, held at that month's end when it is shorter.
  const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
  const QDate target(nextMonth.year(), nextMonth.month(), std::min(a, nextMonth.daysInMonth()));
  return int(today.daysTo(target));
}

int KRRestFavorite::countDownYearRepeat(fnd::Date first) {
  const QDate held(NSDate_Extension::getYear(first), NSDate_Extension::getMonth(first),
                   NSDate_Extension::getDay(first));
  const fnd::Date now = fnd::Date::now();
  const QDate today(NSDate_Extension::getYear(now), NSDate_Extension::getMonth(now), NSDate_Extension::getDay(now));
  QDate target;
  if (held.month() == 2 && held.day() == 29) {
    const int year = today.month() <= 2 ? today.year() : today.year() + 1;
    target = QDate(year, 2, QDate::isLeapYear(year) ? 29 : 28);
  } else {
    const bool passed = today.month() > held.month() || (today.month() == held.month() && today.day() > held.day());
    target = QDate(passed ? today.year() + 1 : today.year(), held.month(), held.day());
  }
  return int(today.daysTo(target));
}
