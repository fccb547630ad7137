#pragma once

#include "Platform/Foundation/Date.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The shared date vocabulary: calendar tests, fixed-format texts, relative times, steps, day numbers and the
// Chinese lunar date. The calendar is the Gregorian one of the current time zone and locale; every text
// operation makes its own formatter.
//
// A day number counts local calendar days: 1 is 1 January 1970, 2 the day after. It is a property of the local
// date, so every conversion between instants, day numbers and "yyyy-MM-dd" texts gives back the same local
// day in any time zone (the offset is taken at the instant converted; arithmetic is 64-bit).
namespace NSDate_Extension {

// Instance operations; `self` is the receiver.
[[nodiscard]] bool dateIsHoliday(const fnd::Date& self);
[[nodiscard]] bool dateIsSameDay(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] bool dateIsSameMonthInYear(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] bool dateIsSameWeekInYear(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] bool dateIsSameYear(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] bool dateIsEarlier(const fnd::Date& self, const fnd::Date& date);
// 1 Sunday ... 7 Saturday.
[[nodiscard]] int getDayOfWeek(const fnd::Date& self);
[[nodiscard]] QString getDayOfWeekString(const fnd::Date& self);
[[nodiscard]] int getYear(const fnd::Date& self);
[[nodiscard]] int getMonth(const fnd::Date& self);
[[nodiscard]] int getDay(const fnd::Date& self);
[[nodiscard]] QString getDateString(const fnd::Date& self);
[[nodiscard]] QString getDateTimeString(const fnd::Date& self);
[[nodiscard]] fnd::Date getDateZeroTime(const fnd::Date& self);
// "HH:mm" today, "昨天 HH:mm", "前天 HH:mm", "MM月dd日 HH:mm" this year, else "yyyy年MM月dd日 HH:mm".
[[nodiscard]] QString formattedTime(const fnd::Date& self);
// Plain steps of 86400 and 604800 seconds.
[[nodiscard]] fnd::Date previousDay(const fnd::Date& self);
[[nodiscard]] fnd::Date nextDay(const fnd::Date& self);
[[nodiscard]] fnd::Date preWeek(const fnd::Date& self);
[[nodiscard]] fnd::Date nextWeek(const fnd::Date& self);
// Rebuilt from the components with the month or year changed; the day is not clamped (31 March less a month is
// 3 March, or 2 March in a leap year).
[[nodiscard]] fnd::Date previousMonth(const fnd::Date& self);
[[nodiscard]] fnd::Date nextMonth(const fnd::Date& self);
[[nodiscard]] fnd::Date previousYear(const fnd::Date& self);
[[nodiscard]] fnd::Date nextYear(const fnd::Date& self);
[[nodiscard]] int dateCountOfMonth(const fnd::Date& self);
[[nodiscard]] int dateCountOfYear(const fnd::Date& self);
[[nodiscard]] fnd::Date monthDateBegin(const fnd::Date& self);
[[nodiscard]] fnd::Date monthDateEnd(const fnd::Date& self);
[[nodiscard]] int dateToDateNumber(const fnd::Date& self);
[[nodiscard]] QString toLunar(const fnd::Date& self);
// "羊年 八月十五 中秋" with the year, "八月十五 中秋" without; "" outside lunar years 1900 to 2100.
[[nodiscard]] QString toLunarWithYear(const fnd::Date& self, bool withYear);
[[nodiscard]] long long minutesAfterDate(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] long long hoursAfterDate(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] long long daysAfterDate(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] long long minutesBeforeDate(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] long long hoursBeforeDate(const fnd::Date& self, const fnd::Date& date);
[[nodiscard]] long long daysBeforeDate(const fnd::Date& self, const fnd::Date& date);

// Class operations.
// The first instant of the local day a "yyyy-MM-dd" text names (midnight, or the end of a gap at midnight).
[[nodiscard]] std::optional<fnd::Date> dateFromDateString(const QString& text);
[[nodiscard]] std::optional<fnd::Date> dateFromDateTimeString(const QString& text);
// The local midnight that begins day n.
[[nodiscard]] fnd::Date dateFromNumber(int number);
// The day number of the calendar date the text names ("yyyy-MM-dd"); 0 when it does not parse.
[[nodiscard]] int dateNumberFromDateString(const QString& text);
[[nodiscard]] int timestampToDateNumber(qint64 seconds);
// Seconds of the local midnight that begins day n.
[[nodiscard]] qint64 dateNumberToTimestamp(int number);
// Values above 1.4e11 are taken as milliseconds.
[[nodiscard]] fnd::Date dateWithTimeIntervalInMilliSecondSince1970(double value);
[[nodiscard]] int countDaysOfYear(int year);
[[nodiscard]] std::optional<QString> getLunarHoliDayDate(const fnd::Date& date);
[[nodiscard]] std::optional<QString> getGregorianHoliDayDate(const fnd::Date& date);
// The current local hour is 19 or later, or before 8.
[[nodiscard]] bool isNight();
// "yyyy年M月d日 aH:mm" in the current locale; 0 or below means now.
[[nodiscard]] QString getDateStringFromDateTimestamp(double seconds);
// The reverse; now for no text, 0 when the text does not parse.
[[nodiscard]] double getDateTimestampFromDateString(const std::optional<QString>& text);

}  // namespace NSDate_Extension
