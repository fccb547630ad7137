/*
 * Converts between local calendar dates, Unix seconds and the store's day numbers, counting from
 * one shared epoch so that the conversions agree: 1970-01-01 is day 1 and 1970-01-02 is day 2.
 */
#include "Classes/DB/KRStoreDays.h"

#include "Platform/Foundation/Clock.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace KRStoreDays {
namespace {

// A function, not a global: callers may run before this file's globals are made.
QDate epoch() { return QDate(1970, 1, 1); }

}  // namespace

int dayNumberFromDateString(const QString& text) {
  const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
  // daysTo gives 0 for the epoch itself; the added one keeps that date apart from unreadable text.
  return date.isValid() ? static_cast<int>(epoch().daysTo(date) + 1) : 0;
}

QString dateStringFromDayNumber(int day) { return epoch().addDays(day - 1).toString(QStringLiteral("yyyy-MM-dd")); }

std::int64_t startOfDay(int day) { return epoch().addDays(day - 1).startOfDay().toSecsSinceEpoch(); }

int dayNumberOfTimestamp(std::int64_t seconds) {
  return static_cast<int>(epoch().daysTo(QDateTime::fromSecsSinceEpoch(seconds).date()) + 1);
}

int today() { return dayNumberOfTimestamp(static_cast<std::int64_t>(std::floor(fnd::Clock::now()))); }

}  // namespace KRStoreDays
