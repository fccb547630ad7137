#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/ChineseCalendar.h"

#include <gtest/gtest.h>

using fnd::Calendar;
using fnd::ChineseCalendar;
using fnd::Date;
using fnd::DateComponents;
using fnd::Locale;
using fnd::TimeZone;

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, independent of the code under test.
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

Date utc(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return Date(static_cast<double>(daysFromCivil(y, m, d) * 86400 + h * 3600 + mi * 60 + s));
}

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
  const TimeZone savedZone = TimeZone::current();
  const Locale savedLocale = Locale::current();
  EXPECT_TRUE(TimeZone::setCurrent("America/New_York"));
  EXPECT_FALSE(TimeZone::setCurrent("Nowhere/Else"));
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
  EXPECT_EQ((std::vector<int>{shanghai.year, shanghai.month, shanghai.day, shanghai.hour, shanghai.minute,
                              shanghai.second, shanghai.weekday, shanghai.weekdayOrdinal}),
            (std::vector<int>{2015, 3, 2, 0, 0, 0, 2, 1}));
  const DateComponents london = calendarIn("UTC").components(utc(2015, 3, 1, 15, 59, 59));
  EXPECT_EQ((std::vector<int>{london.day, london.hour, london.minute, london.second, london.weekday}),
            (std::vector<int>{1, 15, 59, 59, 1}));
  // The fourth Tuesday of December 2015, week 53 of the US year (weeks start on Sunday).
  const DateComponents tuesday = calendarIn("UTC").components(utc(2015, 12, 22, 12));
  EXPECT_EQ(tuesday.weekday, 3);
  EXPECT_EQ(tuesday.weekdayOrdinal, 4);
  EXPECT_EQ(tuesday.weekOfMonth, 4);
  EXPECT_EQ(tuesday.weekOfYear, 52);
}

TEST(Calendar, FirstWeekdayAndWeeksInAMonthFollowTheLocale) {
  EXPECT_EQ(calendarIn("UTC", "en_US").firstWeekday(), 1);
  EXPECT_EQ(calendarIn("UTC", "de_DE").firstWeekday(), 2);
  // February 2015 starts on a Sunday and has 28 days: four Sunday weeks, five Monday weeks.
  EXPECT_EQ(calendarIn("UTC", "en_US").numberOfWeeksInMonth(utc(2015, 2, 10)), 4);
  EXPECT_EQ(calendarIn("UTC", "de_DE").numberOfWeeksInMonth(utc(2015, 2, 10)), 5);
  EXPECT_EQ(calendarIn("UTC", "en_US").numberOfWeeksInMonth(utc(2015, 3, 10)), 5);
  EXPECT_EQ(calendarIn("UTC").numberOfDaysInMonth(utc(2016, 2, 1)), 29);
  EXPECT_EQ(calendarIn("UTC").numberOfDaysInMonth(utc(1900, 2, 1)), 28);
}

TEST(Calendar, BuildsLenientlyFromComponents) {
  const Calendar calendar = calendarIn("Asia/Shanghai");
  struct Case {
    DateComponents in;
    Date expected;
  };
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
  EXPECT_EQ(newYork.dateByAddingWeeks(utc(2015, 3, 7, 17), 1), utc(2015, 3, 14, 16));
  // A month from 31 January is the last day of February.
  EXPECT_EQ(newYork.dateByAddingMonths(utc(2015, 1, 31, 17), 1), utc(2015, 2, 28, 17));
  EXPECT_EQ(newYork.dateByAddingMonths(utc(2015, 3, 31, 16), -1), utc(2015, 2, 28, 17));
}

TEST(Calendar, SameDayAndStartOfDay) {
  EXPECT_FALSE(calendarIn("Asia/Shanghai").isDateInSameDay(utc(2015, 3, 1, 15, 59, 59), utc(2015, 3, 1, 16)));
  EXPECT_TRUE(calendarIn("UTC").isDateInSameDay(utc(2015, 3, 1, 15, 59, 59), utc(2015, 3, 1, 16)));
  EXPECT_EQ(calendarIn("Asia/Shanghai").startOfDay(utc(2015, 3, 1, 15, 59, 59)), utc(2015, 2, 28, 16));
  // Sao Paulo skipped from 00:00 to 01:00 on 4 November 2018: that day begins at 01:00 local (03:00 UTC).
  const Calendar saoPaulo = calendarIn("America/Sao_Paulo");
  EXPECT_EQ(saoPaulo.startOfDay(utc(2018, 11, 4, 15)), utc(2018, 11, 4, 3));
  EXPECT_EQ(saoPaulo.startOfDay(2018, 11, 4), utc(2018, 11, 4, 3));
  EXPECT_EQ(calendarIn("Pacific/Kiritimati").startOfDay(2100, 12, 31), utc(2100, 12, 30, 10));
}

TEST(Calendar, DifferenceCountsWholeUnits) {
  const Calendar calendar = calendarIn("UTC");
  const DateComponents d = calendar.difference(utc(2015, 1, 31, 10), utc(2016, 3, 1, 11, 2, 5));
  EXPECT_EQ((std::vector<int>{d.year, d.month, d.day, d.hour, d.minute, d.second}),
            (std::vector<int>{1, 1, 1, 1, 2, 5}));
  const DateComponents back = calendar.difference(utc(2015, 1, 1, 1), utc(2015, 1, 1, 0, 0, 1));
  EXPECT_EQ((std::vector<int>{back.hour, back.minute, back.second}), (std::vector<int>{0, -59, -59}));
}

TEST(ChineseCalendar, LunarNewYearsMatchThePublishedCalendar) {
  struct Case {
    int year;
    int month;
    int day;
  };
  const std::vector<Case> newYears = {{1900, 1, 31}, {1921, 2, 8},  {2015, 2, 19}, {2021, 2, 12},
                                      {2024, 2, 10}, {2025, 1, 29}, {2026, 2, 17}, {2100, 2, 9}};
  for (const Case& c : newYears) {
    SCOPED_TRACE(c.year);
    const ChineseCalendar::Year year = ChineseCalendar::year(c.year);
    EXPECT_EQ((std::vector<int>{year.firstYear, year.firstMonth, year.firstDay}),
              (std::vector<int>{c.year, c.month, c.day}));
    const auto noonInChina = utc(c.year, c.month, c.day, 4);
    EXPECT_EQ(ChineseCalendar::lunarDate(noonInChina, *TimeZone::named("Asia/Shanghai")),
              (ChineseCalendar::LunarDate{c.year, 1, false, 1}));
  }
  EXPECT_EQ(ChineseCalendar::year(2023).leapMonth, 2);
  EXPECT_EQ(ChineseCalendar::year(2023).monthLengths.size(), 13U);
  EXPECT_EQ(ChineseCalendar::year(2017).leapMonth, 6);
  EXPECT_EQ(ChineseCalendar::year(2015).leapMonth, 0);
  EXPECT_EQ(ChineseCalendar::year(2015).monthLengths.size(), 12U);
}

TEST(ChineseCalendar, LunarDateIsOfTheLocalDay) {
  // 19 February 2015 04:00 UTC is new year's day in Shanghai but still new year's eve in New York.
  const Date instant = utc(2015, 2, 19, 4);
  EXPECT_EQ(ChineseCalendar::lunarDate(instant, *TimeZone::named("Asia/Shanghai")),
            (ChineseCalendar::LunarDate{2015, 1, false, 1}));
  EXPECT_EQ(ChineseCalendar::lunarDate(instant, *TimeZone::named("America/New_York")),
            (ChineseCalendar::LunarDate{2014, 12, false, 30}));
  EXPECT_EQ(ChineseCalendar::lunarDate(utc(2017, 7, 23, 4), *TimeZone::named("Asia/Shanghai")),
            (ChineseCalendar::LunarDate{2017, 6, true, 1}));
}
