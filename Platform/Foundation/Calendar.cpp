#include "Platform/Foundation/Calendar.h"

#include "Platform/Foundation/IcuCache.h"

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace fnd {

namespace {

UDate toUDate(const Date& date) { return date.timeIntervalSince1970() * 1000.0; }
Date fromUDate(UDate millis) { return Date(millis / 1000.0); }

std::unique_ptr<icu::Calendar> makeCalendar(const TimeZone& zone, const Locale& locale) {
  auto calendar = icucache::gregorian(zone.identifier(), locale.identifier());
  if (!calendar) {
    // An unusable locale still leaves a working calendar.
    calendar = icucache::gregorian(zone.identifier(), QStringLiteral("en_US_POSIX"));
  }
  return calendar;
}

// components() only sets an instant and reads fields back, so each thread keeps one calendar per zone and locale
// for it instead of copying the prototype every call; nothing else it was set up with changes.
icu::Calendar* readingCalendar(const TimeZone& zone, const Locale& locale) {
  struct Kept {
    QString zone;
    QString locale;
    std::unique_ptr<icu::Calendar> calendar;
  };
  // Few zones and locales are ever used; the bound only guards against a caller that invents them.
  constexpr std::size_t kLimit = 16;
  thread_local std::vector<Kept> kept;
  for (const Kept& k : kept) {
    if (k.zone == zone.identifier() && k.locale == locale.identifier()) {
      return k.calendar.get();
    }
  }
  auto made = makeCalendar(zone, locale);
  if (!made) {
    return nullptr;
  }
  if (kept.size() >= kLimit) {
    kept.clear();
  }
  kept.push_back(Kept{zone.identifier(), locale.identifier(), std::move(made)});
  return kept.back().calendar.get();
}

// The fields of an instant depend on nothing but the instant, the zone and the locale, and the same few instants
// are asked about again and again (a card compares its time with "now" several times over).
struct Remembered {
  QString zone;
  QString locale;
  double seconds = 0;
  DateComponents components;
};

constexpr double kMillisPerDay = 86400000.0;

// A local day over which the zone's offset does not change: every instant in [from, to) has that day's date and
// week fields, and its time of day follows from the offset alone, by the same arithmetic ICU uses. Lists of
// cards ask about many instants of the same few days.
struct KnownDay {
  QString zone;
  QString locale;
  double from = 0;  // milliseconds since 1970, UTC
  double to = 0;
  double offset = 0;  // milliseconds east of UTC
  double day = 0;     // local days since 1970
  DateComponents date;  // time of day left 0
};

int field(const icu::Calendar& calendar, UCalendarDateFields which) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t value = calendar.get(which, status);
  return U_SUCCESS(status) ? value : 0;
}

Date timeOf(const icu::Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  const UDate millis = calendar.getTime(status);
  return fromUDate(U_SUCCESS(status) ? millis : 0.0);
}

Date adding(const Calendar& self, const Date& date, UCalendarDateFields unit, int amount) {
  auto calendar = makeCalendar(self.timeZone(), self.locale());
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(toUDate(date), status);
  calendar->add(unit, amount, status);
  return U_SUCCESS(status) ? timeOf(*calendar) : date;
}

}  // namespace

Calendar Calendar::current() { return Calendar(TimeZone::current(), Locale::current()); }

namespace {

// The local day of `millis` and the stretch of it with the calendar's current offset, or nothing when the zone
// cannot tell its transitions.
std::optional<KnownDay> dayAround(const icu::Calendar& calendar, double millis, const DateComponents& c) {
  const auto* zone = dynamic_cast<const icu::BasicTimeZone*>(&calendar.getTimeZone());
  if (zone == nullptr) {
    return std::nullopt;
  }
  KnownDay known;
  known.offset = double(field(calendar, UCAL_ZONE_OFFSET)) + double(field(calendar, UCAL_DST_OFFSET));
  known.day = std::floor((millis + known.offset) / kMillisPerDay);
  known.from = known.day * kMillisPerDay - known.offset;
  known.to = (known.day + 1) * kMillisPerDay - known.offset;
  icu::TimeZoneTransition transition;
  if (zone->getPreviousTransition(millis, true, transition)) {
    known.from = std::max(known.from, transition.getTime());
  }
  if (zone->getNextTransition(millis, false, transition)) {
    known.to = std::min(known.to, transition.getTime());
  }
  known.date = c;
  known.date.hour = 0;
  known.date.minute = 0;
  known.date.second = 0;
  return known;
}

}  // namespace

DateComponents Calendar::components(const Date& date) const {
  constexpr std::size_t kRemembered = 4;
  thread_local std::array<Remembered, kRemembered> remembered;
  thread_local std::size_t next = 0;
  thread_local std::size_t filled = 0;
  constexpr std::size_t kDays = 8;
  thread_local std::array<KnownDay, kDays> days;
  thread_local std::size_t nextDay = 0;
  thread_local std::size_t filledDays = 0;
  const double seconds = date.timeIntervalSince1970();
  const double millis = toUDate(date);
  for (std::size_t i = 0; i < filledDays; ++i) {
    const KnownDay& k = days[i];
    if (!(millis >= k.from && millis < k.to) || k.zone != zone_.identifier() || k.locale != locale_.identifier()) {
      continue;
    }
    // As ICU reckons the fields from local wall milliseconds; a sum rounded onto the next day is left to ICU.
    const double local = millis + k.offset;
    const double day = std::floor(local / kMillisPerDay);
    if (day != k.day) {
      break;
    }
    int inDay = static_cast<int>(local - day * kMillisPerDay) / 1000;
    DateComponents c = k.date;
    c.second = inDay % 60;
    inDay /= 60;
    c.minute = inDay % 60;
    c.hour = inDay / 60;
    return c;
  }
  for (std::size_t i = 0; i < filled; ++i) {
    const Remembered& r = remembered[i];
    // Compared as bits, so that NaN and -0 never alias another instant.
    if (std::memcmp(&r.seconds, &seconds, sizeof seconds) == 0 && r.zone == zone_.identifier() &&
        r.locale == locale_.identifier()) {
      return r.components;
    }
  }
  icu::Calendar* calendar = readingCalendar(zone_, locale_);
  if (calendar == nullptr) {
    return DateComponents{};
  }
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(millis, status);
  const bool kept = U_SUCCESS(status);
  std::unique_ptr<icu::Calendar> fresh;
  if (!kept) {
    // A refused instant leaves the shared calendar as it was: answer from a fresh copy, and remember nothing.
    fresh = makeCalendar(zone_, locale_);
    status = U_ZERO_ERROR;
    fresh->setTime(millis, status);
    calendar = fresh.get();
  }
  DateComponents c;
  c.era = field(*calendar, UCAL_ERA);
  c.year = field(*calendar, UCAL_YEAR);
  c.month = field(*calendar, UCAL_MONTH) + 1;
  c.day = field(*calendar, UCAL_DATE);
  c.hour = field(*calendar, UCAL_HOUR_OF_DAY);
  c.minute = field(*calendar, UCAL_MINUTE);
  c.second = field(*calendar, UCAL_SECOND);
  c.weekday = field(*calendar, UCAL_DAY_OF_WEEK);
  c.weekdayOrdinal = field(*calendar, UCAL_DAY_OF_WEEK_IN_MONTH);
  c.weekOfMonth = field(*calendar, UCAL_WEEK_OF_MONTH);
  c.weekOfYear = field(*calendar, UCAL_WEEK_OF_YEAR);
  c.yearForWeekOfYear = field(*calendar, UCAL_YEAR_WOY);
  if (kept) {
    remembered[next] = Remembered{zone_.identifier(), locale_.identifier(), seconds, c};
    next = (next + 1) % kRemembered;
    filled = std::max(filled, next == 0 ? kRemembered : next);
    if (auto known = dayAround(*calendar, millis, c)) {
      known->zone = zone_.identifier();
      known->locale = locale_.identifier();
      days[nextDay] = std::move(*known);
      nextDay = (nextDay + 1) % kDays;
      filledDays = std::max(filledDays, nextDay == 0 ? kDays : nextDay);
    }
  }
  return c;
}

Date Calendar::dateFromComponents(const DateComponents& c) const {
  auto calendar = makeCalendar(zone_, locale_);
  calendar->clear();
  if (c.era != 0) {
    calendar->set(UCAL_ERA, c.era);
    calendar->set(UCAL_YEAR, c.year);
  } else {
    calendar->set(UCAL_EXTENDED_YEAR, c.year);
  }
  calendar->set(UCAL_MONTH, c.month - 1);
  calendar->set(UCAL_DATE, c.day);
  calendar->set(UCAL_HOUR_OF_DAY, c.hour);
  calendar->set(UCAL_MINUTE, c.minute);
  calendar->set(UCAL_SECOND, c.second);
  return timeOf(*calendar);
}

DateComponents Calendar::difference(const Date& from, const Date& to) const {
  auto calendar = makeCalendar(zone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(toUDate(from), status);
  const UDate target = toUDate(to);
  DateComponents c;
  c.year = calendar->fieldDifference(target, UCAL_YEAR, status);
  c.month = calendar->fieldDifference(target, UCAL_MONTH, status);
  c.day = calendar->fieldDifference(target, UCAL_DATE, status);
  c.hour = calendar->fieldDifference(target, UCAL_HOUR_OF_DAY, status);
  c.minute = calendar->fieldDifference(target, UCAL_MINUTE, status);
  c.second = calendar->fieldDifference(target, UCAL_SECOND, status);
  return U_SUCCESS(status) ? c : DateComponents{};
}

Date Calendar::dateFromComponentsPinningDay(DateComponents components) const {
  DateComponents first = components;
  first.day = 1;
  components.day = std::clamp(components.day, 1, numberOfDaysInMonth(dateFromComponents(first)));
  return dateFromComponents(components);
}

Date Calendar::dateByAddingMonths(const Date& date, int months) const {
  return adding(*this, date, UCAL_MONTH, months);
}

Date Calendar::dateByAddingWeeks(const Date& date, int weeks) const {
  return adding(*this, date, UCAL_WEEK_OF_YEAR, weeks);
}

Date Calendar::dateByAddingDays(const Date& date, int days) const { return adding(*this, date, UCAL_DATE, days); }

int Calendar::firstWeekday() const { return makeCalendar(zone_, locale_)->getFirstDayOfWeek(); }

int Calendar::numberOfWeeksInMonth(const Date& date) const {
  auto calendar = makeCalendar(zone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(toUDate(date), status);
  // Count rows of a month view: with a four-day first week the month may start in week 0.
  calendar->set(UCAL_DATE, 1);
  const int first = field(*calendar, UCAL_WEEK_OF_MONTH);
  calendar->set(UCAL_DATE, calendar->getActualMaximum(UCAL_DATE, status));
  const int last = field(*calendar, UCAL_WEEK_OF_MONTH);
  return U_SUCCESS(status) ? last - first + 1 : 0;
}

int Calendar::numberOfDaysInMonth(const Date& date) const {
  auto calendar = makeCalendar(zone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(toUDate(date), status);
  const int32_t days = calendar->getActualMaximum(UCAL_DATE, status);
  return U_SUCCESS(status) ? days : 0;
}

bool Calendar::isDateInSameDay(const Date& a, const Date& b) const {
  const DateComponents x = components(a);
  const DateComponents y = components(b);
  return x.era == y.era && x.year == y.year && x.month == y.month && x.day == y.day;
}

Date Calendar::startOfDay(const Date& date) const {
  const DateComponents c = components(date);
  auto calendar = makeCalendar(zone_, locale_);
  calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar->clear();
  calendar->set(UCAL_ERA, c.era);
  calendar->set(UCAL_YEAR, c.year);
  calendar->set(UCAL_MONTH, c.month - 1);
  calendar->set(UCAL_DATE, c.day);
  return timeOf(*calendar);
}

Date Calendar::startOfDay(int year, int month, int day) const {
  auto calendar = makeCalendar(zone_, locale_);
  calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar->clear();
  calendar->set(UCAL_EXTENDED_YEAR, year);
  calendar->set(UCAL_MONTH, month - 1);
  calendar->set(UCAL_DATE, day);
  return timeOf(*calendar);
}

long long Calendar::daysSince1970(const CivilDate& date) {
  long long y = date.year;
  const long long m = date.month;
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate Calendar::civilDate(long long daysSince1970) {
  const long long z = daysSince1970 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

}  // namespace fnd
