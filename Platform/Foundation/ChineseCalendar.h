#pragma once

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/TimeZone.h"

#include <vector>

namespace fnd {

// The Chinese lunisolar calendar. Lunar years 1900 to 2100 come from a table computed from the Sun and the Moon
// by the published calendar's rules (ICU's own reckoning misplaces a month start or a leap month in some of
// those years, 2027 and 2030 among them); other years come from ICU.
class ChineseCalendar final {
 public:
  struct LunarDate final {
    // Numbered like the Gregorian year in which the lunar year begins (the year from 19 February 2015 is 2015).
    int year = 0;
    int month = 0;
    bool isLeapMonth = false;
    int day = 0;

    bool operator==(const LunarDate&) const = default;
  };

  struct Year final {
    int year = 0;
    // Days of each month in order, the leap month in its place.
    std::vector<int> monthLengths;
    // The month that the leap month repeats, 0 when the year has none.
    int leapMonth = 0;
    // The Gregorian date of the first day.
    int firstYear = 0;
    int firstMonth = 0;
    int firstDay = 0;
  };

  // The lunar date of the local calendar day that holds the instant in the zone (a calendar date has the same
  // lunar date everywhere).
  [[nodiscard]] static LunarDate lunarDate(const Date& date, const TimeZone& zone);
  [[nodiscard]] static Year year(int lunarYear);
  // The lunar date of a Gregorian calendar date.
  [[nodiscard]] static LunarDate lunarDate(const CivilDate& date);
};

}  // namespace fnd
