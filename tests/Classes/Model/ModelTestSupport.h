#pragma once

#include "Platform/Foundation/Clock.h"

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
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      old_ = old;
      hadOld_ = true;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (hadOld_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::string old_;
  bool hadOld_ = false;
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
  return double(QDateTime(QDate(y, m, d), QTime(hour, minute), Qt::LocalTime).toSecsSinceEpoch());
}

}  // namespace modeltest
