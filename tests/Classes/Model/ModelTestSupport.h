#pragma once

#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/TimeZone.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <ctime>
#include <string>

namespace modeltest {

inline QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
inline QJsonArray array(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).array(); }

// Runs a test in a given time zone and restores the previous one.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) : old_(fnd::TimeZone::current()) {
    ok_ = fnd::TimeZone::setCurrent(QString::fromLatin1(zone));
  }
  ~ZoneScope() { fnd::TimeZone::setCurrent(old_); }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  fnd::TimeZone old_;
  bool ok_ = false;
};

// Freezes the clock for one test.
class ClockScope {
 public:
  explicit ClockScope(double now) { fnd::Clock::useVirtual(now); }
  ~ClockScope() { fnd::Clock::useReal(); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;
};

// Seconds since 1970 of a local date and time in the current zone.
inline double localTime(int y, int m, int d, int hour = 12, int minute = 0) {
  const QString day = QDate(y, m, d).toString(Qt::ISODate);
  return double(NSDate_Extension::dateNumberToTimestamp(NSDate_Extension::dateNumberFromDateString(day))) +
         hour * 3600 + minute * 60;
}

}  // namespace modeltest
