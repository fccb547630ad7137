#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/TimeZone.h"

#include <optional>

namespace fnd {

// Calendar fields of an instant, or a difference between two instants. Months and days count from 1;
// weekday 1 is Sunday.
struct DateComponents final {
  int era = 0;
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;
  // Which occurrence of its weekday in the month (the second Tuesday is 2).
  int weekdayOrdinal = 0;
  int weekOfMonth = 0;
  int weekOfYear = 0;
  int yearForWeekOfYear = 0;

  bool operator==(const DateComponents&) const = default;
};

// A date of the proleptic Gregorian calendar, without time or zone.
struct CivilDate final {
  int year = 0;
  int month = 0;
  int day = 0;

  bool operator==(const CivilDate&) const = default;
};

// The Gregorian calendar in a time zone and a locale (which gives the first weekday and week rules). A plain
// value: every call works on its own ICU calendar, so one object may be shared between threads.
class Calendar final {
 public:
  Calendar(TimeZone zone, Locale locale) : zone_(std::move(zone)), locale_(std::move(locale)) {}

  // The calendar of the current time zone and locale, taken at the call.
  [[nodiscard]] static Calendar current();

  [[nodiscard]] const TimeZone& timeZone() const { return zone_; }
  [[nodiscard]] const Locale& locale() const { return locale_; }
  void setTimeZone(TimeZone zone) { zone_ = std::move(zone); }

  [[nodiscard]] DateComponents components(const Date& date) const;
  // Builds an instant from era (when not 0), year, month, day, hour, minute and second, leniently: values out of
  // range carry over (31 February is early March, month 13 is January of the next year).
  [[nodiscard]] Date dateFromComponents(const DateComponents& components) const;
  // The same, but a day past the end of its month is that month's last day (31 → 28 February), as a wheel that
  // turns the month keeps the day.
  [[nodiscard]] Date dateFromComponentsPinningDay(DateComponents components) const;
  // Years, months, days, hours, minutes and seconds from one instant to the other, each field counted whole
  // after the larger ones (negative when `to` is earlier).
  [[nodiscard]] DateComponents difference(const Date& from, const Date& to) const;

  // Adds calendar units keeping the wall time; the day is pinned to the end of a shorter month.
  [[nodiscard]] Date dateByAddingMonths(const Date& date, int months) const;
  [[nodiscard]] Date dateByAddingWeeks(const Date& date, int weeks) const;
  [[nodiscard]] Date dateByAddingDays(const Date& date, int days) const;

  // 1 Sunday ... 7 Saturday, from the locale.
  [[nodiscard]] int firstWeekday() const;
  // Weeks that the month touches (rows of a month view).
  [[nodiscard]] int numberOfWeeksInMonth(const Date& date) const;
  [[nodiscard]] int numberOfDaysInMonth(const Date& date) const;
  [[nodiscard]] bool isDateInSameDay(const Date& a, const Date& b) const;
  // The first instant of the local day (midnight, or the end of a gap when a zone skips midnight).
  [[nodiscard]] Date startOfDay(const Date& date) const;
  // The first instant of the local calendar date given by year, month and day.
  [[nodiscard]] Date startOfDay(int year, int month, int day) const;

  // Days from 1970-01-01 to the date and back, exact for any year.
  [[nodiscard]] static long long daysSince1970(const CivilDate& date);
  [[nodiscard]] static CivilDate civilDate(long long daysSince1970);

 private:
  TimeZone zone_;
  Locale locale_;
};

}  // namespace fnd
