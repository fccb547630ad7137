/*
 * Checks how DateFormatter turns instants into text and text back into instants under a given
 * pattern, locale and zone. Most cases are table rows that build a fresh formatter, so no settings
 * carry over between them. Parsing is held to the whole text and to real calendar dates, with a
 * special rule for days whose midnight the zone skipped. The last test changes the process-wide
 * locale and zone and puts them back itself.
 */
#include "Platform/Foundation/DateFormatter.h"
#include "tests/support/CivilDates.h"

#include <gtest/gtest.h>

using fnd::Date;
using fnd::DateFormatter;
using fnd::Locale;
using fnd::TimeZone;

namespace {

// 2015-03-02 06:05:09 UTC, a Monday: 14:05:09 in Shanghai.
constexpr double kMondayAfternoon = 1425276309;
// 2015-03-01 19:04:00 UTC, 03:04 on Monday in Shanghai.
constexpr double kMondayMorning = 1425236640;

// Sets locale and zone explicitly, because a new formatter starts with the process's current ones
// and the result would depend on the machine. The zone must be a name TimeZone::named can resolve,
// as its result is dereferenced.
QString format(const char* pattern, double seconds, const char* locale, const char* zone) {
  DateFormatter formatter(QString::fromUtf8(pattern));
  formatter.setLocale(Locale(QString::fromLatin1(locale)));
  formatter.setTimeZone(*TimeZone::named(QString::fromLatin1(zone)));
  return formatter.stringFromDate(Date(seconds));
}

}  // namespace

TEST(DateFormatter, FormatsPatternsInLocaleAndZone) {
  struct Case {
    const char* pattern;
    double at;
    const char* locale;
    const char* zone;
    const char* expected;
  };
  // The same instant can fall on different days: 19:04 UTC on Sunday 1 March is 03:04 on Monday in
  // Shanghai, still Sunday in UTC, 14:04 on 1 March in New York and 09:04 on 2 March in
  // Kiritimati.
  const std::vector<Case> cases = {
      {"yyyy年M月d日 aH:mm", kMondayAfternoon, "zh_CN", "Asia/Shanghai", "2015年3月2日 下午14:05"},
      {"yyyy年M月d日 aH:mm", kMondayMorning, "zh_CN", "Asia/Shanghai", "2015年3月2日 上午3:04"},
      {"yyyy年M月d日 aH:mm", kMondayAfternoon, "en_US", "Asia/Shanghai", "2015年3月2日 PM14:05"},
      {"ccc", kMondayAfternoon, "zh_CN", "Asia/Shanghai", "周一"},
      {"ccc", kMondayAfternoon, "en_US", "Asia/Shanghai", "Mon"},
      {"ccc", kMondayMorning, "zh_CN", "UTC", "周日"},
      {"HH:mm", kMondayAfternoon, "en_US", "America/New_York", "01:05"},
      {"yyyy-MM-dd", kMondayMorning, "en_US", "America/New_York", "2015-03-01"},
      {"MM-dd", kMondayMorning, "zh_CN", "Pacific/Kiritimati", "03-02"},
      {"yyyy-MM-dd HH:mm:ss", kMondayAfternoon, "zh_CN", "UTC", "2015-03-02 06:05:09"},
      {"昨天 HH:mm", kMondayAfternoon, "zh_CN", "Asia/Shanghai", "昨天 14:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(format(c.pattern, c.at, c.locale, c.zone), QString::fromUtf8(c.expected));
  }
}

TEST(DateFormatter, ParsesTheWholeTextStrictly) {
  DateFormatter formatter("yyyy-MM-dd");
  formatter.setTimeZone(*TimeZone::named("Asia/Shanghai"));
  // Midnight in Shanghai is 16:00 UTC the day before, so the expected instant is 28800 seconds
  // before midnight UTC on 2 March.
  EXPECT_EQ(formatter.dateFromString("2015-03-02"), Date(1425225600));
  for (const char* bad : {"", "2015-02-30", "2015-13-01", "2015-03-02x", "15-3", "abc"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(formatter.dateFromString(QString::fromLatin1(bad)));
  }

  DateFormatter chinese("yyyy年M月d日 aH:mm");
  chinese.setLocale(Locale("zh_CN"));
  chinese.setTimeZone(*TimeZone::named("Asia/Shanghai"));
  const QString text = chinese.stringFromDate(Date(kMondayAfternoon));
  // The pattern has no seconds, so 14:05:09 is written as 14:05 and reads back 9 seconds earlier.
  EXPECT_EQ(chinese.dateFromString(text), Date(kMondayAfternoon - 9));
}

// Sao Paulo went from 00:00 to 01:00 on 4 November 2018 and Apia from 29 to 31 December 2011, at midnight.
TEST(DateFormatter, DayTextsWhoseMidnightWasSkippedGiveTheDaysFirstInstant) {
  using korrintest::utc;
  struct Case {
    const char* zone;
    const char* pattern;
    const char* text;
    std::optional<Date> expected;
  };
  // In Sao Paulo 4 November starts at 01:00 at UTC-2, which is 03:00 UTC, and the 5th starts at an
  // ordinary midnight, 02:00 UTC. Apia's 29 December ends at UTC-10 and its 31 December starts at
  // UTC+14, both at 10:00 UTC on the 30th.
  const std::vector<Case> cases = {
      {"America/Sao_Paulo", "yyyy-MM-dd", "2018-11-04", utc(2018, 11, 4, 3)},
      {"America/Sao_Paulo", "yyyy年M月d日", "2018年11月4日", utc(2018, 11, 4, 3)},
      {"America/Sao_Paulo", "yyyy-MM-dd", "2018-11-05", utc(2018, 11, 5, 2)},
      // A day the zone never had stands for the instant its calendar went on.
      {"Pacific/Apia", "yyyy-MM-dd", "2011-12-30", utc(2011, 12, 30, 10)},
      {"Pacific/Apia", "yyyy-MM-dd", "2011-12-31", utc(2011, 12, 30, 10)},
      // Texts with a time of day name a wall time the zone never showed; bad dates stay bad.
      {"America/Sao_Paulo", "yyyy-MM-dd HH:mm", "2018-11-04 00:30", std::nullopt},
      {"America/Sao_Paulo", "yyyy-MM-dd'T'HH", "2018-11-04T00", std::nullopt},
      {"America/Sao_Paulo", "yyyy-MM-dd", "2018-11-31", std::nullopt},
      {"America/Sao_Paulo", "yyyy-MM-dd", "2018-11-04 ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.text);
    DateFormatter formatter(QString::fromUtf8(c.pattern));
    formatter.setTimeZone(*TimeZone::named(QString::fromLatin1(c.zone)));
    EXPECT_EQ(formatter.dateFromString(QString::fromUtf8(c.text)), c.expected);
  }
}

TEST(DateFormatter, NewFormatterTakesTheCurrentLocaleAndZone) {
  const TimeZone savedZone = TimeZone::current();
  const Locale savedLocale = Locale::current();
  TimeZone::setCurrent("Asia/Shanghai");
  Locale::setCurrent(Locale("zh_CN"));
  DateFormatter formatter("ccc HH:mm");
  // The formatter keeps the zone it was built with: still 14:05 for Shanghai, where following this
  // change would give 06:05.
  TimeZone::setCurrent("UTC");
  EXPECT_EQ(formatter.stringFromDate(Date(kMondayAfternoon)), QString::fromUtf8("周一 14:05"));
  formatter.setDateFormat("HH");
  EXPECT_EQ(formatter.dateFormat(), "HH");
  EXPECT_EQ(formatter.stringFromDate(Date(kMondayAfternoon)), "14");
  TimeZone::setCurrent(savedZone);
  Locale::setCurrent(savedLocale);
}
