#pragma once

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"

namespace korrintest {

// Days from 1970-01-01 to a proleptic Gregorian date, worked out apart from the code under test.
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// That UTC wall time as an instant.
inline fnd::Date utc(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return fnd::Date(static_cast<double>(daysFromCivil(y, unsigned(m), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s));
}

// That wall time in a calendar's time zone.
inline fnd::Date wallTime(const fnd::Calendar& calendar, int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return calendar.dateFromComponents({.year = y, .month = m, .day = d, .hour = h, .minute = mi, .second = s});
}

// That wall time in the current calendar's time zone, as pickers and editors show it.
inline fnd::Date localTime(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return wallTime(fnd::Calendar::current(), y, m, d, h, mi, s);
}

}  // namespace korrintest
