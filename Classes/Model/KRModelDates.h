#pragma once

#include "Platform/Foundation/Date.h"

#include <QDate>
#include <QString>

// Calendar arithmetic of the models in the device's time zone. A day number is the local calendar date's days
// since 1970-01-01 plus one; a day begins at its local midnight.
namespace KRModelDates {

[[nodiscard]] qint64 dayNumberOf(QDate date);
[[nodiscard]] QDate dateOfDayNumber(qint64 number);
[[nodiscard]] QDate localDateOf(fnd::Date instant);
[[nodiscard]] qint64 dayNumberOf(fnd::Date instant);
[[nodiscard]] qint64 todayNumber();
// "yyyy-MM-dd" as a day number; 0 when the text is no such date.
[[nodiscard]] qint64 dayNumberFromDateString(const QString& text);
[[nodiscard]] fnd::Date localMidnight(QDate date);
// Components built leniently: 29 February of a common year is 1 March.
[[nodiscard]] QDate lenientDate(int year, int month, int day);

}  // namespace KRModelDates
