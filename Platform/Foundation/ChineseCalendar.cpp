/*
 * Converts between Gregorian days and lunar months by counting days from the start of a table of
 * packed years. The look-up by date subtracts month lengths in order until the remaining days fall
 * inside one month; the look-up by year adds up the lengths of the earlier years to find where the
 * wanted one starts. Both read the same bit layout, so the table, the decoder and the look-up by
 * date must change together. Whatever the table does not cover is worked out by ICU for noon in
 * China.
 */
#include "Platform/Foundation/ChineseCalendar.h"

#include "Platform/Foundation/ChineseCalendarTable.h"
#include "Platform/Foundation/IcuCache.h"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace fnd {

namespace table = chinesecalendartable;

namespace {

// ICU counts Chinese years from 2637 BCE; the Gregorian number of a lunar year is its extended year less this.
constexpr int kExtendedYearOffset = 2637;
// The published calendar is reckoned in China's standard time, whatever the device's zone.
const QString kChina = QStringLiteral("GMT+08:00");

int get(const icu::Calendar& calendar, UCalendarDateFields which) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t value = calendar.get(which, status);
  return U_SUCCESS(status) ? value : 0;
}

long long tableStart() {
  return Calendar::daysSince1970(CivilDate{table::kFirstDayYear, table::kFirstDayMonth, table::kFirstDayDay});
}

// Month lengths of a table entry in order; the leap month (if any) in its place.
ChineseCalendar::Year decode(int lunarYear, std::int32_t entry, long long firstDay) {
  ChineseCalendar::Year year;
  year.year = lunarYear;
  // The low bits hold one flag per month, the first month in the highest of them: 1 means 30 days,
  // 0 means 29. A year with a leap month also carries that month's number from bit 16 up, which
  // lifts the entry past 4095: a repeated fourth month adds 4 * 65536 = 262144.
  const int months = entry >= 4095 ? 13 : 12;
  for (int bit = months - 1; bit >= 0; --bit) {
    year.monthLengths.push_back(29 + ((entry >> bit) & 1));
  }
  year.leapMonth = months == 13 ? entry / 65536 : 0;
  const CivilDate first = Calendar::civilDate(firstDay);
  year.firstYear = first.year;
  year.firstMonth = first.month;
  year.firstDay = first.day;
  return year;
}

ChineseCalendar::LunarDate icuLunarDate(UDate millis) {
  ChineseCalendar::LunarDate lunar;
  auto calendar = icucache::chinese(kChina);
  // When ICU gives no calendar or refuses the time, the caller gets a date whose year, month and
  // day are all 0.
  if (!calendar) {
    return lunar;
  }
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(millis, status);
  if (U_FAILURE(status)) {
    return lunar;
  }
  lunar.year = get(*calendar, UCAL_EXTENDED_YEAR) - kExtendedYearOffset;
  lunar.month = get(*calendar, UCAL_MONTH) + 1;
  lunar.isLeapMonth = get(*calendar, UCAL_IS_LEAP_MONTH) != 0;
  lunar.day = get(*calendar, UCAL_DATE);
  return lunar;
}

ChineseCalendar::Year icuYear(int lunarYear) {
  ChineseCalendar::Year result;
  result.year = lunarYear;
  auto calendar = icucache::chinese(kChina);
  if (!calendar) {
    return result;
  }
  calendar->clear();
  calendar->set(UCAL_EXTENDED_YEAR, lunarYear + kExtendedYearOffset);
  calendar->set(UCAL_MONTH, 0);
  calendar->set(UCAL_IS_LEAP_MONTH, 0);
  calendar->set(UCAL_DATE, 1);
  // Noon keeps the instant away from the edges of the day, so the day count and the month steps
  // below land inside the intended day.
  calendar->set(UCAL_HOUR_OF_DAY, 12);
  UErrorCode status = U_ZERO_ERROR;
  const UDate first = calendar->getTime(status);
  if (U_FAILURE(status)) {
    return result;
  }
  // Eight hours turn UTC into China's clock before whole days are counted. The floor matters
  // before 1970: noon on 31 December 1969 gives -0.5, which must become day -1, where a cast alone
  // would give 0.
  const CivilDate firstDate =
      Calendar::civilDate(static_cast<long long>(std::floor((first / 1000.0 + 8 * 3600) / 86400.0)));
  result.firstYear = firstDate.year;
  result.firstMonth = firstDate.month;
  result.firstDay = firstDate.day;
  // Walk month by month until the next year begins.
  calendar->setTime(first, status);
  // Adding a month's full length to its first day lands on the first day of the next month. A
  // failed ICU call ends the walk.
  while (U_SUCCESS(status) && get(*calendar, UCAL_EXTENDED_YEAR) == lunarYear + kExtendedYearOffset) {
    const int32_t days = calendar->getActualMaximum(UCAL_DATE, status);
    if (get(*calendar, UCAL_IS_LEAP_MONTH) != 0) {
      // ICU gives a leap month the same number as the month it repeats, counted from 0.
      result.leapMonth = get(*calendar, UCAL_MONTH) + 1;
    }
    result.monthLengths.push_back(days);
    calendar->add(UCAL_DATE, days, status);
  }
  return result;
}

}  // namespace

ChineseCalendar::LunarDate ChineseCalendar::lunarDate(const Date& date, const TimeZone& zone) {
  const DateComponents local = Calendar(zone, Locale(QStringLiteral("en_US_POSIX"))).components(date);
  // Era 0 counts years backwards, so 1 BC becomes year 0 and 2 BC becomes year -1.
  return lunarDate(CivilDate{local.era == 0 ? 1 - local.year : local.year, local.month, local.day});
}

ChineseCalendar::LunarDate ChineseCalendar::lunarDate(const CivilDate& date) {
  long long n = Calendar::daysSince1970(date) - tableStart();
  if (n >= 0) {
    for (std::size_t index = 0; index < table::kEntries.size(); ++index) {
      const std::int32_t entry = table::kEntries[index];
      const int months = entry >= 4095 ? 13 : 12;
      const int leap = months == 13 ? entry / 65536 : 0;
      for (int ordinal = 1; ordinal <= months; ++ordinal) {
        const int length = 29 + ((entry >> (months - ordinal)) & 1);
        // Here n is the number of days since this month began. With a first month of 29 days, n =
        // 30 fails the test, drops to 1 and gives day 2 of the second month.
        if (n < length) {
          LunarDate lunar;
          lunar.year = table::kFirstYear + static_cast<int>(index);
          lunar.day = static_cast<int>(n) + 1;
          // With leap month 4, the fifth month in order is the leap one and is numbered 4 again;
          // the sixth is then month 5.
          lunar.isLeapMonth = leap != 0 && ordinal == leap + 1;
          lunar.month = leap != 0 && ordinal > leap ? ordinal - 1 : ordinal;
          return lunar;
        }
        n -= length;
      }
    }
  }
  // Outside the table: ICU, at noon of that day in China.
  const double noon = (static_cast<double>(Calendar::daysSince1970(date)) * 86400.0 + 4 * 3600.0) * 1000.0;
  // A day before the table skips the loop, and one after it runs out of entries; both arrive here.
  return icuLunarDate(noon);
}

ChineseCalendar::Year ChineseCalendar::year(int lunarYear) {
  if (lunarYear < table::kFirstYear || lunarYear > table::kLastYear) {
    return icuYear(lunarYear);
  }
  long long firstDay = tableStart();
  // Only the month lengths are used in this sum, so the start day passed to the decoder is a mere
  // 0.
  for (int y = table::kFirstYear; y < lunarYear; ++y) {
    for (const int length :
         decode(y, table::kEntries[static_cast<std::size_t>(y - table::kFirstYear)], 0).monthLengths) {
      firstDay += length;
    }
  }
  return decode(lunarYear, table::kEntries[static_cast<std::size_t>(lunarYear - table::kFirstYear)], firstDay);
}

}  // namespace fnd
