/*
 * Checks time zones, the Gregorian calendar and the Chinese calendar against fixed dates and
 * against ICU. Expected instants are written in UTC, and calendarIn() names zone and locale
 * outright, so the results do not rest on the machine's settings. Gregorian fields are compared
 * with an ICU calendar instant by instant. Lunar years are compared with the dates listed here and
 * with years that icuYear() rebuilds from ICU, where a fixed set of years is expected to differ.
 */
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/ChineseCalendar.h"
#include "Platform/Foundation/IcuCache.h"
#include "tests/support/CivilDates.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <cmath>
#include <iomanip>
#include <map>
#include <memory>
#include <set>

using fnd::Calendar;
using fnd::ChineseCalendar;
using fnd::Date;
using fnd::DateComponents;
using fnd::Locale;
using fnd::TimeZone;

namespace {

using korrintest::utc;

// Dereferences the zone without a check, so the name must be one that TimeZone::named() knows. The
// locale decides on which day weeks begin: Sunday for the default en_US, Monday for de_DE.
Calendar calendarIn(const char* zone, const char* locale = "en_US") {
  return Calendar(*TimeZone::named(QString::fromLatin1(zone)), Locale(QString::fromLatin1(locale)));
}

}  // namespace

TEST(TimeZone, OffsetsAtAnInstantIncludeDaylightSaving) {
  struct Case {
    const char* zone;
    Date at;
    int offset;
  };
  // Offsets are seconds east of Greenwich: 28800 is eight hours. New York differs by an hour
  // between January and July, and Kiritimati went from -36000 to 50400 between 1990 and 2015, so
  // an offset holds for an instant and not for a zone.
  const std::vector<Case> cases = {
      {"Asia/Shanghai", utc(2015, 3, 1), 28800},      {"UTC", utc(2015, 3, 1), 0},
      {"America/New_York", utc(2015, 1, 15), -18000}, {"America/New_York", utc(2015, 7, 15), -14400},
      {"Pacific/Kiritimati", utc(2015, 3, 1), 50400}, {"Pacific/Kiritimati", utc(1990, 1, 1), -36000},
      {"GMT+08:00", utc(2040, 1, 1), 28800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const auto zone = TimeZone::named(QString::fromLatin1(c.zone));
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->secondsFromGMT(c.at), c.offset);
  }
  EXPECT_FALSE(TimeZone::named("Mars/Olympus"));
}

TEST(TimeZone, CurrentZoneAndLocaleAreSettable) {
  // Zone and locale are shared by the process, so they are saved first and put back at the end;
  // otherwise later tests would run in New York.
  const TimeZone savedZone = TimeZone::current();
  const Locale savedLocale = Locale::current();
  EXPECT_TRUE(TimeZone::setCurrent("America/New_York"));
  EXPECT_FALSE(TimeZone::setCurrent("Nowhere/Else"));
  // The refused name must leave the earlier zone in force.
  EXPECT_EQ(TimeZone::current().identifier(), "America/New_York");
  Locale::setCurrent(Locale("zh_CN"));
  EXPECT_EQ(Calendar::current().locale().identifier(), "zh_CN");
  EXPECT_EQ(Calendar::current().timeZone().identifier(), "America/New_York");
  TimeZone::setCurrent(savedZone);
  Locale::setCurrent(savedLocale);
}

TEST(Calendar, ComponentsAreLocalToTheZone) {
  // 2015-03-01 16:00 UTC is Monday 2 March 00:00 in Shanghai but still Sunday 1 March in UTC.
  const DateComponents shanghai = calendarIn("Asia/Shanghai").components(utc(2015, 3, 1, 16, 0, 0));
  // Weekdays count from Sunday as 1, so this Monday is 2, and as the first Monday of March it has
  // the ordinal 1.
  EXPECT_EQ((std::vector<int>{shanghai.year, shanghai.month, shanghai.day, shanghai.hour, shanghai.minute,
                              shanghai.second, shanghai.weekday, shanghai.weekdayOrdinal}),
            (std::vector<int>{2015, 3, 2, 0, 0, 0, 2, 1}));
  // One second earlier than the instant above, and in UTC still Sunday the 1st.
  const DateComponents london = calendarIn("UTC").components(utc(2015, 3, 1, 15, 59, 59));
  EXPECT_EQ((std::vector<int>{london.day, london.hour, london.minute, london.second, london.weekday}),
            (std::vector<int>{1, 15, 59, 59, 1}));
  // The fourth Tuesday of December 2015, week 53 of the US year (weeks start on Sunday).
  const DateComponents tuesday = calendarIn("UTC").components(utc(2015, 12, 22, 12));
  EXPECT_EQ(tuesday.weekday, 3);
  EXPECT_EQ(tuesday.weekdayOrdinal, 4);
  // December 2015 starts on a Tuesday, so its first Sunday week is the 1st to the 5th and the
  // fourth is the 20th to the 26th.
  EXPECT_EQ(tuesday.weekOfMonth, 4);
  // 1 January 2015 is a Thursday, so week 1 ends on Saturday the 3rd. Counting on in sevens, week
  // 52 starts on 20 December.
  EXPECT_EQ(tuesday.weekOfYear, 52);
}

// Instants of one day are answered from that day's fields; walking through every kind of zone change (daylight
// time both ways, half-hour shifts, a skipped midnight, a skipped day) with odd steps and fractions of a
// millisecond must give exactly what ICU gives for each instant on its own.
TEST(Calendar, ComponentsOfManyInstantsMatchIcuAcrossZoneChanges) {
  struct Case {
    const char* zone;
    const char* locale;
    Date from;
  };
  const std::vector<Case> cases = {
      {"America/New_York", "en_US", utc(2015, 3, 6)},      {"America/New_York", "en_US", utc(2015, 10, 30)},
      {"Australia/Lord_Howe", "en_AU", utc(2015, 4, 3)},   {"America/Sao_Paulo", "pt_BR", utc(2018, 11, 2)},
      {"America/Sao_Paulo", "pt_BR", utc(2019, 2, 15)},    {"Pacific/Apia", "en_US", utc(2011, 12, 28)},
      {"Europe/Berlin", "de_DE", utc(2015, 12, 29)},       {"Asia/Shanghai", "zh_CN", utc(1969, 12, 30)},
      {"America/St_Johns", "en_CA", utc(2016, 11, 4)},     {"UTC", "en_US", utc(1582, 10, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // One calendar answers all the instants of a case, so fields it keeps from one day are put to
    // the test by the next instant. The reference is set anew each time.
    const Calendar calendar = calendarIn(c.zone, c.locale);
    std::unique_ptr<icu::Calendar> reference = fnd::icucache::gregorian(calendar.timeZone().identifier(),
                                                                       calendar.locale().identifier());
    ASSERT_NE(reference, nullptr);
    // Reads from the instant last set on the reference, so setTime() has to come first.
    const auto field = [&](UCalendarDateFields which) {
      UErrorCode status = U_ZERO_ERROR;
      return reference->get(which, status);
    };
    const double start = c.from.timeIntervalSince1970();
    std::vector<double> instants;
    // The step does not divide the day, so the 242 instants fall at shifting times of day over the
    // five days.
    for (double t = start; t < start + 5 * 86400; t += 1789.123) instants.push_back(t);
    // Local midnights and the instants just before and after them, in every offset the zone may have had.
    for (double day = std::floor(start / 86400); day < std::floor(start / 86400) + 5; ++day) {
      // Half-hour steps give 57 offsets and so also cover zones such as St John's and Lord Howe,
      // which are not whole hours from UTC.
      for (double offset = -14 * 3600; offset <= 14 * 3600; offset += 1800) {
        // East of Greenwich local midnight comes earlier in UTC, hence the subtraction: with 28800
        // for Shanghai it is 16:00 UTC on the day before.
        const double midnight = day * 86400 - offset;
        for (const double d : {-1.0, -0.001, -0.0000001, 0.0, 0.0000001, 0.001}) instants.push_back(midnight + d);
      }
    }
    for (const double t : instants) {
      const DateComponents got = calendar.components(Date(t));
      UErrorCode status = U_ZERO_ERROR;
      reference->setTime(t * 1000.0, status);
      ASSERT_TRUE(U_SUCCESS(status));
      // ICU counts months from 0, hence the 1 added; the other fields are taken as they are. The
      // values must stand in the order in which DateComponents declares its members.
      const DateComponents want{field(UCAL_ERA),          field(UCAL_YEAR),          field(UCAL_MONTH) + 1,
                                field(UCAL_DATE),         field(UCAL_HOUR_OF_DAY),   field(UCAL_MINUTE),
                                field(UCAL_SECOND),       field(UCAL_DAY_OF_WEEK),   field(UCAL_DAY_OF_WEEK_IN_MONTH),
                                field(UCAL_WEEK_OF_MONTH), field(UCAL_WEEK_OF_YEAR), field(UCAL_YEAR_WOY)};
      // Seventeen digits give a double exactly, so a failing instant can be set again from the
      // message.
      ASSERT_EQ(got, want) << std::setprecision(17) << t;
    }
  }
}

TEST(Calendar, FirstWeekdayAndWeeksInAMonthFollowTheLocale) {
  EXPECT_EQ(calendarIn("UTC", "en_US").firstWeekday(), 1);
  EXPECT_EQ(calendarIn("UTC", "de_DE").firstWeekday(), 2);
  // February 2015 starts on a Sunday and has 28 days: four Sunday weeks, five Monday weeks.
  EXPECT_EQ(calendarIn("UTC", "en_US").numberOfWeeksInMonth(utc(2015, 2, 10)), 4);
  EXPECT_EQ(calendarIn("UTC", "de_DE").numberOfWeeksInMonth(utc(2015, 2, 10)), 5);
  // March 2015 also starts on a Sunday, but its 31 days reach into a fifth week.
  EXPECT_EQ(calendarIn("UTC", "en_US").numberOfWeeksInMonth(utc(2015, 3, 10)), 5);
  EXPECT_EQ(calendarIn("UTC").numberOfDaysInMonth(utc(2016, 2, 1)), 29);
  // 1900 is divisible by 100 but not by 400, so it is no leap year.
  EXPECT_EQ(calendarIn("UTC").numberOfDaysInMonth(utc(1900, 2, 1)), 28);
}

TEST(Calendar, BuildsLenientlyFromComponents) {
  const Calendar calendar = calendarIn("Asia/Shanghai");
  struct Case {
    DateComponents in;
    Date expected;
  };
  // Fields out of range carry into the next larger unit: 31 February becomes 3 March, month 13 the
  // next January, month 0 the December before. In the last case hour 25 gives 01:00 on 2 March, 61
  // minutes make it 02:01 and 61 seconds 02:02:01. Shanghai is eight hours ahead, so that is
  // 18:02:01 UTC on the 1st.
  const std::vector<Case> cases = {
      {{.year = 2015, .month = 2, .day = 31, .hour = 10}, utc(2015, 3, 3, 2)},
      {{.year = 2015, .month = 13, .day = 1}, utc(2015, 12, 31, 16)},
      {{.year = 2015, .month = 0, .day = 15}, utc(2014, 12, 14, 16)},
      {{.year = 2015, .month = 3, .day = 1, .hour = 25, .minute = 61, .second = 61}, utc(2015, 3, 1, 18, 2, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.month);
    EXPECT_EQ(calendar.dateFromComponents(c.in).timeIntervalSince1970(), c.expected.timeIntervalSince1970());
  }
}

TEST(Calendar, AddingUnitsKeepsTheWallTime) {
  const Calendar newYork = calendarIn("America/New_York");
  // Daylight saving starts on 8 March 2015: one calendar day later is only 23 hours later.
  EXPECT_EQ(newYork.dateByAddingDays(utc(2015, 3, 7, 17), 1), utc(2015, 3, 8, 16));
  // Noon in New York is 17:00 UTC in winter and 16:00 UTC in summer time, so a week across the
  // change is an hour short as well.
  EXPECT_EQ(newYork.dateByAddingWeeks(utc(2015, 3, 7, 17), 1), utc(2015, 3, 14, 16));
  // A month from 31 January is the last day of February.
  EXPECT_EQ(newYork.dateByAddingMonths(utc(2015, 1, 31, 17), 1), utc(2015, 2, 28, 17));
  // Going back pins the day too: 31 March becomes 28 February, and noon moves from 16:00 to 17:00
  // UTC.
  EXPECT_EQ(newYork.dateByAddingMonths(utc(2015, 3, 31, 16), -1), utc(2015, 2, 28, 17));
  // Components with a day the month lacks: carried over, or pinned to its last day (a leap February has 29).
  fnd::DateComponents feb31;
  feb31.year = 2016;
  feb31.month = 2;
  feb31.day = 31;
  feb31.hour = 12;
  // February 2016 has 29 days, so day 31 is two days past its end and carries over to 2 March; the
  // pinning form below stops at the 29th.
  EXPECT_EQ(newYork.dateFromComponents(feb31), utc(2016, 3, 2, 17));
  EXPECT_EQ(newYork.dateFromComponentsPinningDay(feb31), utc(2016, 2, 29, 17));
}

TEST(Calendar, SameDayAndStartOfDay) {
  // The two instants are one second apart and lie on either side of midnight in Shanghai, but
  // within one day in UTC.
  EXPECT_FALSE(calendarIn("Asia/Shanghai").isDateInSameDay(utc(2015, 3, 1, 15, 59, 59), utc(2015, 3, 1, 16)));
  EXPECT_TRUE(calendarIn("UTC").isDateInSameDay(utc(2015, 3, 1, 15, 59, 59), utc(2015, 3, 1, 16)));
  // The instant is 23:59:59 on 1 March in Shanghai, and that day began at 16:00 UTC on 28
  // February.
  EXPECT_EQ(calendarIn("Asia/Shanghai").startOfDay(utc(2015, 3, 1, 15, 59, 59)), utc(2015, 2, 28, 16));
  // Sao Paulo skipped from 00:00 to 01:00 on 4 November 2018: that day begins at 01:00 local (03:00 UTC).
  const Calendar saoPaulo = calendarIn("America/Sao_Paulo");
  EXPECT_EQ(saoPaulo.startOfDay(utc(2018, 11, 4, 15)), utc(2018, 11, 4, 3));
  EXPECT_EQ(saoPaulo.startOfDay(2018, 11, 4), utc(2018, 11, 4, 3));
  // Kiritimati is 14 hours ahead, so its midnight falls at 10:00 UTC on the day before.
  EXPECT_EQ(calendarIn("Pacific/Kiritimati").startOfDay(2100, 12, 31), utc(2100, 12, 30, 10));
}

TEST(Calendar, DifferenceCountsWholeUnits) {
  const Calendar calendar = calendarIn("UTC");
  // Larger units are counted first and the rest is left to the smaller ones: one year leads to 31
  // January 2016, one month to 29 February, one day to 1 March 10:00, which leaves 1 hour, 2
  // minutes and 5 seconds.
  const DateComponents d = calendar.difference(utc(2015, 1, 31, 10), utc(2016, 3, 1, 11, 2, 5));
  EXPECT_EQ((std::vector<int>{d.year, d.month, d.day, d.hour, d.minute, d.second}),
            (std::vector<int>{1, 1, 1, 1, 2, 5}));
  const DateComponents back = calendar.difference(utc(2015, 1, 1, 1), utc(2015, 1, 1, 0, 0, 1));
  // Backwards the parts are negative: the distance is -3599 seconds, less than an hour, so the
  // hour stays 0.
  EXPECT_EQ((std::vector<int>{back.hour, back.minute, back.second}), (std::vector<int>{0, -59, -59}));
}

TEST(ChineseCalendar, LunarNewYearsMatchThePublishedCalendar) {
  struct Case {
    int year;
    int month;
    int day;
  };
  // Every new year from 1950 to 2030, and the table's ends.
  const std::vector<Case> newYears = {
      {1900, 1, 31}, {1921, 2, 8},  {1950, 2, 17}, {1951, 2, 6},  {1952, 1, 27}, {1953, 2, 14}, {1954, 2, 3},
      {1955, 1, 24}, {1956, 2, 12}, {1957, 1, 31}, {1958, 2, 18}, {1959, 2, 8},  {1960, 1, 28}, {1961, 2, 15},
      {1962, 2, 5},  {1963, 1, 25}, {1964, 2, 13}, {1965, 2, 2},  {1966, 1, 21}, {1967, 2, 9},  {1968, 1, 30},
      {1969, 2, 17}, {1970, 2, 6},  {1971, 1, 27}, {1972, 2, 15}, {1973, 2, 3},  {1974, 1, 23}, {1975, 2, 11},
      {1976, 1, 31}, {1977, 2, 18}, {1978, 2, 7},  {1979, 1, 28}, {1980, 2, 16}, {1981, 2, 5},  {1982, 1, 25},
      {1983, 2, 13}, {1984, 2, 2},  {1985, 2, 20}, {1986, 2, 9},  {1987, 1, 29}, {1988, 2, 17}, {1989, 2, 6},
      {1990, 1, 27}, {1991, 2, 15}, {1992, 2, 4},  {1993, 1, 23}, {1994, 2, 10}, {1995, 1, 31}, {1996, 2, 19},
      {1997, 2, 7},  {1998, 1, 28}, {1999, 2, 16}, {2000, 2, 5},  {2001, 1, 24}, {2002, 2, 12}, {2003, 2, 1},
      {2004, 1, 22}, {2005, 2, 9},  {2006, 1, 29}, {2007, 2, 18}, {2008, 2, 7},  {2009, 1, 26}, {2010, 2, 14},
      {2011, 2, 3},  {2012, 1, 23}, {2013, 2, 10}, {2014, 1, 31}, {2015, 2, 19}, {2016, 2, 8},  {2017, 1, 28},
      {2018, 2, 16}, {2019, 2, 5},  {2020, 1, 25}, {2021, 2, 12}, {2022, 2, 1},  {2023, 1, 22}, {2024, 2, 10},
      {2025, 1, 29}, {2026, 2, 17}, {2027, 2, 6},  {2028, 1, 26}, {2029, 2, 13}, {2030, 2, 3},  {2100, 2, 9}};
  for (const Case& c : newYears) {
    SCOPED_TRACE(c.year);
    const ChineseCalendar::Year year = ChineseCalendar::year(c.year);
    EXPECT_EQ((std::vector<int>{year.firstYear, year.firstMonth, year.firstDay}),
              (std::vector<int>{c.year, c.month, c.day}));
    EXPECT_EQ(ChineseCalendar::lunarDate(fnd::CivilDate{c.year, c.month, c.day}),
              (ChineseCalendar::LunarDate{c.year, 1, false, 1}));
    // 04:00 UTC is noon in China, so a small difference in the zone's older offsets cannot move
    // the instant to another day.
    const auto noonInChina = utc(c.year, c.month, c.day, 4);
    EXPECT_EQ(ChineseCalendar::lunarDate(noonInChina, *TimeZone::named("Asia/Shanghai")),
              (ChineseCalendar::LunarDate{c.year, 1, false, 1}));
  }
}

TEST(ChineseCalendar, LeapMonthsMatchThePublishedCalendar) {
  // Year and the month its leap month repeats, 1900 to 2036; other years have none.
  const std::map<int, int> leaps = {
      {1900, 8}, {1903, 5}, {1906, 4}, {1909, 2}, {1911, 6},  {1914, 5}, {1917, 2}, {1919, 7}, {1922, 5},
      {1925, 4}, {1928, 2}, {1930, 6}, {1933, 5}, {1936, 3},  {1938, 7}, {1941, 6}, {1944, 4}, {1947, 2},
      {1949, 7}, {1952, 5}, {1955, 3}, {1957, 8}, {1960, 6},  {1963, 4}, {1966, 3}, {1968, 7}, {1971, 5},
      {1974, 4}, {1976, 8}, {1979, 6}, {1982, 4}, {1984, 10}, {1987, 6}, {1990, 5}, {1993, 3}, {1995, 8},
      {1998, 5}, {2001, 4}, {2004, 2}, {2006, 7}, {2009, 5},  {2012, 4}, {2014, 9}, {2017, 6}, {2020, 4},
      {2023, 2}, {2025, 6}, {2028, 5}, {2031, 3}, {2033, 11}, {2036, 6}};
  for (int y = 1900; y <= 2036; ++y) {
    SCOPED_TRACE(y);
    const ChineseCalendar::Year year = ChineseCalendar::year(y);
    const auto it = leaps.find(y);
    // A year without a leap month has 0 here and twelve month lengths; a leap month adds a
    // thirteenth.
    EXPECT_EQ(year.leapMonth, it == leaps.end() ? 0 : it->second);
    EXPECT_EQ(year.monthLengths.size(), it == leaps.end() ? 12U : 13U);
  }
  // 2017 and 2023 begin their leap months on these days.
  EXPECT_EQ(ChineseCalendar::lunarDate(fnd::CivilDate{2017, 7, 23}), (ChineseCalendar::LunarDate{2017, 6, true, 1}));
  EXPECT_EQ(ChineseCalendar::lunarDate(fnd::CivilDate{2023, 3, 22}), (ChineseCalendar::LunarDate{2023, 2, true, 1}));
  // The leap month bears the number of the month it repeats, so the third month starts only after
  // it, here 29 days later.
  EXPECT_EQ(ChineseCalendar::lunarDate(fnd::CivilDate{2023, 4, 20}), (ChineseCalendar::LunarDate{2023, 3, false, 1}));
}

namespace {

// Rebuilds a lunar year from ICU in the same form as ChineseCalendar::year(). It finds the first
// day of the year, then goes from month to month until ICU reports another year, noting each
// length and the leap month on the way.
ChineseCalendar::Year icuYear(int lunarYear) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU's calendar takes ownership of the zone, so the raw pointer must not be deleted here.
  std::unique_ptr<icu::Calendar> chinese(icu::Calendar::createInstance(icu::TimeZone::createTimeZone(u"GMT+08:00"),
                                                                       icu::Locale("zh_CN@calendar=chinese"), status));
  // A new ICU calendar stands at the current time; clearing it leaves just the fields set below.
  chinese->clear();
  // ICU counts these years from another start: 2015 is asked for as 4652. The loop below must use
  // the same offset.
  chinese->set(UCAL_EXTENDED_YEAR, lunarYear + 2637);
  chinese->set(UCAL_MONTH, 0);
  chinese->set(UCAL_DATE, 1);
  // Noon keeps the instant away from midnight, so the day worked out from it is not in doubt.
  chinese->set(UCAL_HOUR_OF_DAY, 12);
  const UDate first = chinese->getTime(status);
  ChineseCalendar::Year year;
  // Turns ICU's milliseconds into seconds, adds China's eight hours and counts whole days from 1
  // January 1970. Rounding down, not towards zero, is needed because years before 1970 give
  // negative numbers.
  const auto firstDay = static_cast<long long>(std::floor((first / 1000 + 8 * 3600) / 86400));
  const fnd::CivilDate date = Calendar::civilDate(firstDay);
  year.firstYear = date.year;
  year.firstMonth = date.month;
  year.firstDay = date.day;
  chinese->setTime(first, status);
  // The calendar stands on the first day of a month at each pass; adding the month's full length
  // moves it to the first day of the next one.
  while (chinese->get(UCAL_EXTENDED_YEAR, status) == lunarYear + 2637) {
    const int days = chinese->getActualMaximum(UCAL_DATE, status);
    // ICU gives a leap month the number of the month it repeats and marks it with this flag; the 1
    // is added because its months count from 0.
    if (chinese->get(UCAL_IS_LEAP_MONTH, status) != 0) {
      year.leapMonth = chinese->get(UCAL_MONTH, status) + 1;
    }
    year.monthLengths.push_back(days);
    chinese->add(UCAL_DATE, days, status);
  }
  return year;
}

}  // namespace

// ICU reckons the same calendar with a coarser Moon and at 120 degrees east before 1929. The table departs from
// it only in these years: a new moon within minutes of midnight (1953-1955, 2026-2030 move a new year), or a
// leap month moved by Beijing's meridian (1917, 1922) or a principal term at a month's edge (1987).
TEST(ChineseCalendar, TableDepartsFromIcuOnlyWhereIcuMisreckons) {
  const std::set<int> departures = {1906, 1917, 1922, 1953, 1954, 1955, 1987, 1998,
                                    2012, 2018, 2026, 2027, 2029, 2030, 2057, 2070};
  for (int y = 1900; y <= 2100; ++y) {
    SCOPED_TRACE(y);
    const ChineseCalendar::Year ours = ChineseCalendar::year(y);
    const ChineseCalendar::Year icu = icuYear(y);
    const bool same = ours.monthLengths == icu.monthLengths && ours.leapMonth == icu.leapMonth &&
                      ours.firstMonth == icu.firstMonth && ours.firstDay == icu.firstDay;
    // Checks both ways: a year that differs without being listed fails, and so does a listed year
    // that agrees. A change in ICU's own reckoning would therefore show up here.
    EXPECT_EQ(same, departures.count(y) == 0);
  }
  // The tenth month of 2018 began on 8 November: the new moon came at 00:02 in China.
  EXPECT_EQ(ChineseCalendar::lunarDate(fnd::CivilDate{2018, 11, 8}), (ChineseCalendar::LunarDate{2018, 10, false, 1}));
  // Outside the table ICU answers.
  EXPECT_EQ(ChineseCalendar::lunarDate(fnd::CivilDate{1899, 6, 1}).year, 1899);
  EXPECT_EQ(ChineseCalendar::year(1899).firstDay, 10);
  EXPECT_EQ(ChineseCalendar::year(2101).firstYear, 2101);
}

TEST(ChineseCalendar, LunarDateIsOfTheLocalDay) {
  // 19 February 2015 04:00 UTC is new year's day in Shanghai but still new year's eve in New York.
  const Date instant = utc(2015, 2, 19, 4);
  EXPECT_EQ(ChineseCalendar::lunarDate(instant, *TimeZone::named("Asia/Shanghai")),
            (ChineseCalendar::LunarDate{2015, 1, false, 1}));
  // In New York it is 23:00 on 18 February, and the 30 shows that the twelfth month of lunar 2014
  // has thirty days.
  EXPECT_EQ(ChineseCalendar::lunarDate(instant, *TimeZone::named("America/New_York")),
            (ChineseCalendar::LunarDate{2014, 12, false, 30}));
  // Noon in Shanghai on the first day of a leap month: the leap flag must also come through when
  // the date is given as an instant and a zone.
  EXPECT_EQ(ChineseCalendar::lunarDate(utc(2017, 7, 23, 4), *TimeZone::named("Asia/Shanghai")),
            (ChineseCalendar::LunarDate{2017, 6, true, 1}));
}
