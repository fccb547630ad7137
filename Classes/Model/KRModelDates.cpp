#include "Classes/Model/KRModelDates.h"

#include "Platform/Foundation/Clock.h"

#include <QDateTime>
#include <QTime>

#include <cmath>

namespace KRModelDates {
namespace {

const QDate kEpoch(1970, 1, 1);

}  // namespace

qint64 dayNumberOf(QDate date) { return date.isValid() ? kEpoch.daysTo(date) + 1 : 0; }

QDate dateOfDayNumber(qint64 number) { return kEpoch.addDays(number - 1); }

QDate localDateOf(fnd::Date instant) {
  const double ms = std::floor(instant.timeIntervalSince1970() * 1000.0);
  return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::LocalTime).date();
}

qint64 dayNumberOf(fnd::Date instant) { return dayNumberOf(localDateOf(instant)); }

qint64 todayNumber() { return dayNumberOf(fnd::Date::now()); }

qint64 dayNumberFromDateString(const QString& text) {
  return dayNumberOf(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
}

fnd::Date localMidnight(QDate date) {
  // Where a zone skips midnight, the day begins at its first existing moment.
  const QDateTime start = date.startOfDay(Qt::LocalTime);
  return fnd::Date(double(start.toMSecsSinceEpoch()) / 1000.0);
}

QDate lenientDate(int year, int month, int day) { return QDate(year, month, 1).addDays(day - 1); }

}  // namespace KRModelDates
