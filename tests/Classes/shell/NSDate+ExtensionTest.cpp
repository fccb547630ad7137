#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/ChineseCalendar.h"
#include "Platform/Foundation/ChineseCalendarTable.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/TimeZone.h"
#include "tests/support/CivilDates.h"

#include <gtest/gtest.h>
#include <unicode/basictz.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include <algorithm>
#include <memory>

using fnd::Date;
using namespace NSDate_Extension;

namespace {

using korrintest::daysFromCivil;
using korrintest::utc;

// Shanghai wall time.
Date china(int y, int m, int d, int h = 12, int mi = 0, int s = 0) {
  return utc(y, m, d, h, mi, s).dateByAddingTimeInterval(-8 * 3600);
}

// Every test sets the zone, locale and clock it needs and gets the previous ones back.
class DateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setZone("Asia/Shanghai");
    fnd::Locale::setCurrent(fnd::Locale("zh_CN"));
  }
  void TearDown() override {
    fnd::TimeZone::setCurrent(savedZone_);
    fnd::Locale::setCurrent(savedLocale_);
    fnd::Clock::useReal();
  }
  static void setZone(const char* zone) { ASSERT_TRUE(fnd::TimeZone::setCurrent(QString::fromLatin1(zone))); }

 private:
  fnd::TimeZone savedZone_ = fnd::TimeZone::current();
  fnd::Locale savedLocale_ = fnd::Locale::current();
};

}  // namespace

TEST_F(DateTest, DayNumbersInChinaKeepTheirValues) {
  EXPECT_EQ(dateToDateNumber(utc(2015, 3, 1, 16, 0, 0)), 16497);
  EXPECT_EQ(dateToDateNumber(utc(2015, 3, 1, 15, 59, 59)), 16496);
  EXPECT_EQ(timestampToDateNumber(1425225600), 16497);
  EXPECT_EQ(dateNumberToTimestamp(1), -28800);
  EXPECT_EQ(dateNumberToTimestamp(16497), 1425225600);
}

// Day numbers name local calendar dates: the same text gives the same number in every zone, and instants,
// numbers and texts convert into each other without losing a day (reading a text as UTC midnight and mapping a
// number back to UTC midnight would lose a day west of UTC).
TEST_F(DateTest, DayNumberOfADateTextIsTheSameInEveryZone) {
  for (const char* zone : {"Asia/Shanghai", "UTC", "America/Bogota", "America/New_York", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(zone);
    setZone(zone);
    EXPECT_EQ(dateNumberFromDateString("2015-03-01"), 16496);
    EXPECT_EQ(dateNumberFromDateString("1970-01-01"), 1);
    EXPECT_EQ(dateNumberFromDateString("2100-12-31"), daysFromCivil(2100, 12, 31) + 1);
    EXPECT_EQ(getDateString(dateFromNumber(16496)), "2015-03-01");
    EXPECT_EQ(dateToDateNumber(*dateFromDateString("2015-03-01")), 16496);
  }
  setZone("UTC");
  EXPECT_EQ(dateFromNumber(1), Date(0));
  EXPECT_EQ(timestampToDateNumber(-1), 0);
  EXPECT_EQ(timestampToDateNumber(-86400), 0);
  EXPECT_EQ(timestampToDateNumber(-86401), -1);
  setZone("Asia/Shanghai");
  EXPECT_EQ(dateFromNumber(1), Date(-28800));
}

TEST_F(DateTest, EveryDayFrom1970To2100RoundTripsInEveryZone) {
  const long long first = daysFromCivil(1970, 1, 1) + 1;
  const long long last = daysFromCivil(2100, 12, 31) + 1;
  for (const char* zone : {"Asia/Shanghai", "UTC", "America/Bogota", "America/New_York", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(zone);
    setZone(zone);
    int failures = 0;
    // Kiritimati skipped 31 December 1994: that date has no instant, and its number lands on the next day.
    const long long skipped =
        QString::fromLatin1(zone) == "Pacific/Kiritimati" ? daysFromCivil(1994, 12, 31) + 1 : first - 10;
    for (long long n = first; n <= last && failures < 5; ++n) {
      const auto number = static_cast<int>(n);
      const qint64 start = dateNumberToTimestamp(number);
      const qint64 next = dateNumberToTimestamp(number + 1);
      bool ok = false;
      if (n == skipped) {
        ok = start == next && timestampToDateNumber(start) == number + 1;
      } else {
        // The day runs from its first instant (midnight, or the end of a gap at midnight) to the next day's.
        ok = timestampToDateNumber(start) == number && timestampToDateNumber(next - 1) == number &&
             timestampToDateNumber(start - 1) == (n - 1 == skipped ? number - 2 : number - 1);
      }
      if (!ok) {
        ++failures;
        ADD_FAILURE() << "day " << number << " starts at " << start;
      }
    }
    // Texts and dates, sampled every 13 days (the arithmetic above covers each day).
    for (long long n = first; n <= last; n += 13) {
      const auto number = static_cast<int>(n);
      const Date date = dateFromNumber(number);
      const QString text = getDateString(date);
      ASSERT_EQ(dateNumberFromDateString(text), number) << text.toStdString();
      ASSERT_EQ(dateToDateNumber(date.dateByAddingTimeInterval(12 * 3600)), number);
      ASSERT_EQ(dateFromDateString(text), date);
    }
  }
}

namespace {

// A local day of a zone that began after a gap instead of at midnight, found from the zone's transitions.
struct SkippedMidnight {
  QString zone;
  QString text;  // "yyyy-MM-dd"
  // The first instant after the gap (the day's first instant, or the next day's when the gap held it all).
  Date resumed;
  bool wholeDaySkipped = false;
};

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Every canonical zone's forward transitions until 2100 whose gap of wall times holds a midnight.
std::vector<SkippedMidnight> skippedMidnights() {
  constexpr long long kDayMs = 86400000;
  const double end = static_cast<double>(daysFromCivil(2101, 1, 1)) * kDayMs;
  std::vector<SkippedMidnight> found;
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::StringEnumeration> ids(
      icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
  EXPECT_TRUE(U_SUCCESS(status));
  while (const icu::UnicodeString* id = ids->snext(status)) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(*id));
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone.get());
    if (basic == nullptr) {
      continue;
    }
    const QString name = QString(reinterpret_cast<const QChar*>(id->getBuffer()), id->length());
    icu::TimeZoneTransition transition;
    UDate from = -1e300;
    while (basic->getNextTransition(from, false, transition) && transition.getTime() < end) {
      from = transition.getTime();
      const auto at = static_cast<long long>(from);
      const long long before = transition.getFrom()->getRawOffset() + transition.getFrom()->getDSTSavings();
      const long long after = transition.getTo()->getRawOffset() + transition.getTo()->getDSTSavings();
      // The wall clock jumps from at + before to at + after: every local midnight in between was skipped.
      for (long long day = floorDiv(at + before + kDayMs - 1, kDayMs); day * kDayMs < at + after; ++day) {
        const fnd::CivilDate civil = fnd::Calendar::civilDate(day);
        found.push_back(SkippedMidnight{name, QString::asprintf("%04d-%02d-%02d", civil.year, civil.month, civil.day),
                                        Date(from / 1000.0), (day + 1) * kDayMs <= at + after});
      }
    }
  }
  return found;
}

}  // namespace

// Where daylight time began at midnight or a clock moved at midnight, a day begins at the end of the gap. Its
// text gives that first instant, and texts, dates and day numbers still convert into each other.
TEST_F(DateTest, DaysWhoseMidnightWasSkippedRoundTripInEveryZone) {
  const std::vector<SkippedMidnight> days = skippedMidnights();
  // Sao Paulo's daylight time began at midnight for decades, and Apia skipped 30 December 2011 whole.
  const auto has = [&](const char* zone, const char* text) {
    return std::any_of(days.begin(), days.end(), [&](const SkippedMidnight& d) {
      return d.zone == QLatin1String(zone) && d.text == QLatin1String(text);
    });
  };
  ASSERT_TRUE(has("America/Sao_Paulo", "2018-11-04"));
  ASSERT_TRUE(has("Pacific/Apia", "2011-12-30"));
  int failures = 0;
  QString zone;
  for (const SkippedMidnight& d : days) {
    if (failures >= 10) {
      break;
    }
    if (d.zone != zone) {
      zone = d.zone;
      ASSERT_TRUE(fnd::TimeZone::setCurrent(zone));
    }
    const std::optional<Date> date = dateFromDateString(d.text);
    const int number = dateNumberFromDateString(d.text);
    bool ok = date == d.resumed && dateFromNumber(number) == d.resumed;
    if (!d.wholeDaySkipped) {
      ok = ok && getDateString(*date) == d.text && getDateString(date->dateByAddingTimeInterval(-1)) != d.text &&
           dateToDateNumber(*date) == number &&
           dateNumberToTimestamp(number) == static_cast<qint64>(date->timeIntervalSince1970());
    }
    if (!ok) {
      ++failures;
      ADD_FAILURE() << zone.toStdString() << " " << d.text.toStdString() << " gives "
                    << (date ? date->timeIntervalSince1970() : -1.0) << ", resumed at "
                    << d.resumed.timeIntervalSince1970();
    }
  }
}

TEST_F(DateTest, FormattedTimeTakesTheYearTestFirst) {
  fnd::Clock::useVirtual(china(2015, 1, 2, 10).timeIntervalSince1970());
  struct Case {
    Date date;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {china(2014, 12, 31, 21, 5), "2014年12月31日 21:05"},
      {china(2015, 1, 1, 21, 5), "昨天 21:05"},
      {china(2015, 1, 2, 0, 1), "00:01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formattedTime(c.date), QString::fromUtf8(c.expected));
  }
  fnd::Clock::setVirtualNow(china(2015, 3, 12, 10).timeIntervalSince1970());
  EXPECT_EQ(formattedTime(china(2015, 3, 10, 8, 7)), QString::fromUtf8("前天 08:07"));
  EXPECT_EQ(formattedTime(china(2015, 3, 9, 8, 7)), QString::fromUtf8("03月09日 08:07"));
  EXPECT_EQ(formattedTime(china(2015, 3, 13, 8, 7)), QString::fromUtf8("03月13日 08:07"));
}

TEST_F(DateTest, LunarDatesWithFestivals) {
  struct Case {
    Date date;
    bool withYear;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {china(2015, 2, 19), true, "羊年 正月初一 春节"},
      {china(2015, 2, 18), true, "马年 腊月三十 除夕"},
      {china(2017, 7, 23), true, "鸡年 闰六月初一"},
      {china(2017, 8, 21), true, "鸡年 闰六月三十"},
      {china(2015, 12, 25), true, "羊年 十一月十五 圣诞节"},
      {china(1921, 2, 8), true, "鸡年 正月初一 春节"},
      {china(2001, 10, 1), true, "蛇年 八月十五 中秋"},
      {china(2015, 9, 27), false, "八月十五 中秋"},
      {china(2015, 3, 5), false, "正月十五 元宵"},
      // Beyond the first table's last year, through the extended one.
      {china(1900, 1, 31), true, "鼠年 正月初一 春节"},
      {china(2021, 2, 12), true, "牛年 正月初一 春节"},
      {china(2023, 3, 22), true, "兔年 闰二月初一"},
      {china(2024, 2, 10), true, "龙年 正月初一 春节"},
      {china(2025, 1, 29), true, "蛇年 正月初一 春节"},
      {china(2026, 2, 17), true, "马年 正月初一 春节"},
      {china(2100, 2, 9), true, "猴年 正月初一 春节"},
      {china(2050, 5, 1), false, "闰三月十一 劳动节"},
      {china(1922, 7, 24), true, "狗年 六月初一"},
      {china(1922, 6, 25), true, "狗年 闰五月初一"},
      // The new moons of 6 February 2027 and 3 February 2030 come minutes from midnight in China.
      {china(2027, 2, 6), true, "羊年 正月初一 春节"},
      {china(2027, 2, 5), true, "马年 腊月廿九 除夕"},
      {china(2030, 2, 3), true, "狗年 正月初一 春节"},
      {china(2030, 2, 2), true, "鸡年 腊月三十 除夕"},
      // Outside the table.
      {china(1900, 1, 30), true, ""},
      {china(1800, 6, 1), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(toLunarWithYear(c.date, c.withYear), QString::fromUtf8(c.expected));
  }
  EXPECT_EQ(toLunar(china(2015, 2, 19)), QString::fromUtf8("羊年 正月初一 春节"));

  const fnd::ChineseCalendar::Year after = fnd::ChineseCalendar::year(2101);
  const Date lastDay = china(after.firstYear, after.firstMonth, after.firstDay).dateByAddingTimeInterval(-86400);
  EXPECT_TRUE(toLunar(lastDay).startsWith(QString::fromUtf8("猴年 腊月"))) << toLunar(lastDay).toStdString();
  EXPECT_TRUE(toLunar(lastDay).endsWith(QString::fromUtf8("除夕")));
  EXPECT_EQ(toLunar(lastDay.dateByAddingTimeInterval(86400)), "");
}

TEST_F(DateTest, LunarTableCoversLunarYears1900To2100) {
  namespace lunar = fnd::chinesecalendartable;
  ASSERT_EQ(lunar::kEntries.size(), 201U);
  EXPECT_EQ((std::vector<int>{lunar::kFirstDayYear, lunar::kFirstDayMonth, lunar::kFirstDayDay}),
            (std::vector<int>{1900, 1, 31}));
  // Rows as the published calendar has them.
  EXPECT_EQ(lunar::kEntries[21], 0xa4b);
  EXPECT_EQ(lunar::kEntries[22], 0x5164b);
  EXPECT_EQ(lunar::kEntries[117], 0x60a57);
  EXPECT_EQ(lunar::kEntries[120], 0x40e95);
}

// The table walk gives the platform's lunar date for every day it covers.
TEST_F(DateTest, LunarTextOfEveryDayFrom1900To2100) {
  const auto months =
      std::vector<const char*>{"*", "正", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "腊"};
  const auto days =
      std::vector<const char*>{"*",    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
                               "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十", "廿一",
                               "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
  const long long first = daysFromCivil(1900, 1, 31);
  const long long last =
      daysFromCivil(fnd::ChineseCalendar::year(2101).firstYear, fnd::ChineseCalendar::year(2101).firstMonth,
                    fnd::ChineseCalendar::year(2101).firstDay);
  int failures = 0;
  for (long long day = first; day < last && failures < 5; day += 1) {
    const fnd::CivilDate civil = fnd::Calendar::civilDate(day);
    const fnd::ChineseCalendar::LunarDate lunar = fnd::ChineseCalendar::lunarDate(civil);
    const QString expected = QString::fromUtf8(lunar.isLeapMonth ? "闰" : "") +
                             QString::fromUtf8(months.at(lunar.month)) + QString::fromUtf8("月") +
                             QString::fromUtf8(days.at(lunar.day));
    const QString text = toLunarWithYear(china(civil.year, civil.month, civil.day), false);
    if (!(text == expected || text.startsWith(expected + " "))) {
      ++failures;
      ADD_FAILURE() << civil.year << "-" << civil.month << "-" << civil.day << ": " << text.toStdString() << " vs "
                    << expected.toStdString();
    }
  }
}

TEST_F(DateTest, LunarFestivalsComeFromTheChineseCalendar) {
  EXPECT_EQ(getLunarHoliDayDate(china(2015, 2, 18)), QString::fromUtf8("除夕"));
  EXPECT_EQ(getLunarHoliDayDate(china(2015, 6, 20)), QString::fromUtf8("端午"));
  EXPECT_EQ(getLunarHoliDayDate(china(2015, 6, 21)), std::nullopt);
  EXPECT_EQ(getGregorianHoliDayDate(china(2015, 10, 1)), QString::fromUtf8("国庆节"));
  EXPECT_EQ(getGregorianHoliDayDate(china(2015, 10, 2)), std::nullopt);
  // A day of a leap month matches the key of the regular month: 2006 repeated its seventh month.
  int sevenths = 0;
  for (Date d = china(2006, 7, 20); d < china(2006, 9, 10); d = d.dateByAddingTimeInterval(86400)) {
    if (getLunarHoliDayDate(d) == QString::fromUtf8("七夕")) {
      ++sevenths;
    }
  }
  EXPECT_EQ(sevenths, 2);
}

TEST_F(DateTest, CalendarTestsAndSteps) {
  const Date sunday = china(2015, 3, 1, 10);
  EXPECT_TRUE(dateIsHoliday(sunday));
  EXPECT_FALSE(dateIsHoliday(china(2015, 3, 2)));
  EXPECT_EQ(getDayOfWeek(sunday), 1);
  EXPECT_EQ(getDayOfWeekString(china(2015, 3, 4)), QString::fromUtf8("星期三"));
  EXPECT_EQ((std::vector<int>{getYear(sunday), getMonth(sunday), getDay(sunday)}), (std::vector<int>{2015, 3, 1}));
  EXPECT_TRUE(dateIsSameDay(china(2015, 3, 1, 0), china(2015, 3, 1, 23, 59, 59)));
  EXPECT_FALSE(dateIsSameDay(china(2015, 3, 1, 0), china(2015, 2, 28, 23, 59, 59)));
  EXPECT_TRUE(dateIsSameMonthInYear(china(2015, 3, 1), china(2015, 3, 31)));
  EXPECT_FALSE(dateIsSameMonthInYear(china(2015, 3, 1), china(2016, 3, 1)));
  // Weeks begin on Monday in zh_CN.
  EXPECT_TRUE(dateIsSameWeekInYear(china(2015, 3, 2), china(2015, 3, 8)));
  EXPECT_FALSE(dateIsSameWeekInYear(china(2015, 3, 8), china(2015, 3, 9)));
  fnd::Locale::setCurrent(fnd::Locale("en_US"));
  EXPECT_TRUE(dateIsSameWeekInYear(china(2015, 3, 1), china(2015, 3, 7)));
  fnd::Locale::setCurrent(fnd::Locale("zh_CN"));
  EXPECT_TRUE(dateIsSameYear(china(2015, 1, 1, 0), china(2015, 12, 31, 23)));
  EXPECT_TRUE(dateIsEarlier(Date(1), Date(2)));
  EXPECT_FALSE(dateIsEarlier(Date(2), Date(2)));
  EXPECT_EQ(getDateString(sunday), "2015-03-01");
  EXPECT_EQ(getDateTimeString(china(2015, 3, 1, 9, 8, 7)), "2015-03-01 09:08:07");
  EXPECT_EQ(getDateZeroTime(sunday), china(2015, 3, 1, 0));

  EXPECT_EQ(previousDay(sunday), sunday.dateByAddingTimeInterval(-86400));
  EXPECT_EQ(nextWeek(sunday), sunday.dateByAddingTimeInterval(604800));
  // Month and year steps rebuild the date without clamping the day and drop sub-seconds.
  const Date lateMarch = china(2015, 3, 31, 10, 20, 30).dateByAddingTimeInterval(0.5);
  EXPECT_EQ(previousMonth(lateMarch), china(2015, 3, 3, 10, 20, 30));
  EXPECT_EQ(nextMonth(lateMarch), china(2015, 5, 1, 10, 20, 30));
  EXPECT_EQ(nextYear(china(2016, 2, 29, 8)), china(2017, 3, 1, 8));
  EXPECT_EQ(previousYear(china(2016, 2, 29, 8)), china(2015, 3, 1, 8));
  EXPECT_EQ(nextMonth(china(2015, 12, 15, 8)), china(2016, 1, 15, 8));

  EXPECT_EQ(dateCountOfMonth(china(2016, 2, 10)), 29);
  EXPECT_EQ(dateCountOfMonth(china(2015, 2, 10)), 28);
  EXPECT_EQ(dateCountOfMonth(china(1900, 2, 10)), 28);
  EXPECT_EQ(dateCountOfMonth(china(2015, 4, 10)), 30);
  EXPECT_EQ(dateCountOfYear(china(2000, 6, 1)), 366);
  EXPECT_EQ(dateCountOfYear(china(1900, 6, 1)), 365);
  EXPECT_EQ(countDaysOfYear(2100), 365);
  EXPECT_EQ(countDaysOfYear(2024), 366);
  EXPECT_EQ(monthDateBegin(china(2015, 2, 10, 13)), china(2015, 2, 1, 0));
  EXPECT_EQ(monthDateEnd(china(2015, 2, 10, 13)), china(2015, 2, 28, 23, 59, 59));

  EXPECT_EQ(minutesAfterDate(Date(0), Date(90)), -1);
  EXPECT_EQ(minutesBeforeDate(Date(0), Date(90)), 1);
  EXPECT_EQ(hoursAfterDate(Date(7199), Date(0)), 1);
  EXPECT_EQ(hoursBeforeDate(Date(7199), Date(0)), -1);
  EXPECT_EQ(daysAfterDate(Date(3 * 86400 - 1), Date(0)), 2);
  EXPECT_EQ(daysBeforeDate(Date(0), Date(86400)), 1);
}

TEST_F(DateTest, TimestampsAndTexts) {
  EXPECT_EQ(dateWithTimeIntervalInMilliSecondSince1970(140000000000.0), Date(140000000000.0));
  EXPECT_EQ(dateWithTimeIntervalInMilliSecondSince1970(140000000001.0), Date(140000000.001));

  EXPECT_EQ(dateFromDateString("2015-03-01"), china(2015, 3, 1, 0));
  EXPECT_EQ(dateFromDateTimeString("2015-03-01 09:08:07"), china(2015, 3, 1, 9, 8, 7));
  EXPECT_FALSE(dateFromDateString("2015/03/01"));
  EXPECT_FALSE(dateFromDateTimeString("2015-03-01"));
  EXPECT_EQ(dateNumberFromDateString("not a date"), 0);

  fnd::Clock::useVirtual(china(2015, 3, 2, 14, 5).timeIntervalSince1970());
  // The mark before a 24-hour hour: odd, but the time texts are written and read back in this form.
  EXPECT_EQ(getDateStringFromDateTimestamp(0), QString::fromUtf8("2015年3月2日 下午14:05"));
  EXPECT_EQ(getDateTimestampFromDateString(QString::fromUtf8("2015年3月2日 下午14:05")),
            china(2015, 3, 2, 14, 5).timeIntervalSince1970());
  EXPECT_EQ(getDateStringFromDateTimestamp(china(2015, 3, 2, 9, 5).timeIntervalSince1970()),
            QString::fromUtf8("2015年3月2日 上午9:05"));
  EXPECT_EQ(getDateTimestampFromDateString(QString::fromUtf8("2015年3月2日 上午9:05")),
            china(2015, 3, 2, 9, 5).timeIntervalSince1970());
  EXPECT_EQ(getDateTimestampFromDateString(std::nullopt), fnd::Clock::now());
  EXPECT_EQ(getDateTimestampFromDateString(QString("yesterday")), 0.0);
  fnd::Locale::setCurrent(fnd::Locale("en_US"));
  EXPECT_EQ(getDateStringFromDateTimestamp(0), QString::fromUtf8("2015年3月2日 PM14:05"));
}

TEST_F(DateTest, NightIsFromSevenInTheEveningToEightInTheMorning) {
  struct Case {
    int hour;
    int minute;
    bool night;
  };
  for (const Case c :
       {Case{19, 0, true}, Case{7, 59, true}, Case{8, 0, false}, Case{18, 59, false}, Case{0, 0, true}}) {
    fnd::Clock::useVirtual(china(2015, 3, 2, c.hour, c.minute).timeIntervalSince1970());
    EXPECT_EQ(isNight(), c.night) << c.hour << ":" << c.minute;
  }
}
