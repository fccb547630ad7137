// Regex matchers, calendars and date formats are kept and used again between calls; these check that an answer
// never depends on what the kept object did before, on which thread, or in which order calls come.
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Regex.h"

#include <gtest/gtest.h>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using fnd::Calendar;
using fnd::Date;
using fnd::DateComponents;
using fnd::DateFormatter;
using fnd::Locale;
using fnd::Range;
using fnd::Regex;
using fnd::TimeZone;

namespace {

// Fields read from a calendar made for the one question, as the code did before it kept calendars.
DateComponents freshComponents(const char* zone, const char* locale, double seconds) {
  // ICU calls do nothing once status holds a failure, so the single check at the end covers all
  // the steps.
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone made here, so nothing has to delete it.
  icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)),
                                  icu::Locale::createFromName(locale), status);
  // ICU counts milliseconds from 1970, fnd::Date seconds.
  calendar.setTime(seconds * 1000.0, status);
  const auto get = [&](UCalendarDateFields f) { return calendar.get(f, status); };
  DateComponents c;
  c.era = get(UCAL_ERA);
  c.year = get(UCAL_YEAR);
  // ICU numbers months from 0: March is 2 there and 3 here.
  c.month = get(UCAL_MONTH) + 1;
  c.day = get(UCAL_DATE);
  c.hour = get(UCAL_HOUR_OF_DAY);
  c.minute = get(UCAL_MINUTE);
  c.second = get(UCAL_SECOND);
  c.weekday = get(UCAL_DAY_OF_WEEK);
  c.weekdayOrdinal = get(UCAL_DAY_OF_WEEK_IN_MONTH);
  c.weekOfMonth = get(UCAL_WEEK_OF_MONTH);
  c.weekOfYear = get(UCAL_WEEK_OF_YEAR);
  // Around New Year the year a week belongs to can differ from the calendar year. Where weeks
  // begin depends on the locale, which is why the locale is part of the question.
  c.yearForWeekOfYear = get(UCAL_YEAR_WOY);
  EXPECT_TRUE(U_SUCCESS(status));
  return c;
}

// A strict Gregorian ICU format made for the one question, in the zone and locale.
QString freshFormat(const char* pattern, const char* zone, const char* locale, double seconds) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = icu::Locale::createFromName(locale);
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), where, status);
  // The format owns the adopted calendar. It replaces the one the locale would choose, such as the
  // Buddhist calendar for th_TH, so years are Gregorian while digits and names still follow the
  // locale.
  format.adoptCalendar(
      new icu::GregorianCalendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), where, status));
  // Leniency is stored in the calendar, so this has to follow the adoption; set earlier, it would
  // be lost with the replaced calendar.
  format.setLenient(false);
  EXPECT_TRUE(U_SUCCESS(status)) << pattern << " " << locale;
  icu::UnicodeString out;
  format.format(seconds * 1000.0, out);
  std::string utf8;
  out.toUTF8String(utf8);
  return QString::fromStdString(utf8);
}

}  // namespace

TEST(RegexReuse, ResultsDoNotDependOnEarlierSearches) {
  // Two alternatives: groups 1 and 2 take a bracketed run of Chinese characters, groups 3 and 4 a
  // bracketed "ok", also in capitals.
  const auto regex = Regex::compile(QString::fromUtf8(R"((\[\/([一-龥]+?)\])|(\[\/(ok)\]))"), Regex::kCaseInsensitive);
  ASSERT_TRUE(regex);
  struct Case {
    QString text;
    std::optional<Range> range;
    std::vector<Range> expected;
  };
  // Ranges are start and length in UTF-16 units. In the second text the tokens start at 1, 7 and
  // 12, each 5 long. Range{2, 12} covers units 2 to 13, which cuts off the first bracket of one
  // token and the end of the last, so only {7, 5} remains. Range{3, 9} runs past the end of a text
  // of 5 units.
  const std::vector<Case> cases = {
      {QString::fromUtf8("[/开心]"), std::nullopt, {{0, 5}}},
      {QString::fromUtf8("a[/OK]b[/爱心][/爱心]"), std::nullopt, {{1, 5}, {7, 5}, {12, 5}}},
      {QString::fromUtf8("a[/OK]b[/爱心][/爱心]"), Range{2, 12}, {{7, 5}}},
      {QStringLiteral("nothing here"), std::nullopt, {}},
      {QString::fromUtf8("[/开心]"), Range{3, 9}, {}},
      {QString(), std::nullopt, {}},
  };
  // Twice over, so every case also runs on a matcher that a different search used last.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text.toStdString());
      std::vector<Range> found;
      for (const auto& match : regex->matches(c.text, c.range)) found.push_back(match.range);
      EXPECT_EQ(found, c.expected);
      // Both kinds of search run in turn on the same text and must agree on the first hit.
      const auto first = regex->firstMatch(c.text, c.range);
      EXPECT_EQ(first.has_value(), !c.expected.empty());
      if (first) {
        EXPECT_EQ(first->range, c.expected.front());
      }
    }
  }
  // A group that took no part in the match adds nothing: for the first token $2 is filled and $4
  // empty, for [/ok] the reverse, so one template serves both.
  EXPECT_EQ(regex->replaceAll(QString::fromUtf8("x[/开心]y[/ok]"), QStringLiteral("<$2$4>")),
            QString::fromUtf8("x<开心>y<ok>"));
}

TEST(RegexReuse, ManyThreadsSearchOnePatternAtOnce) {
  const auto regex = Regex::compile(QStringLiteral("([a-z]+)(\\d+)"));
  ASSERT_TRUE(regex);
  std::vector<std::thread> threads;
  // One counter per thread, written by that thread alone and read after the join, so no lock is
  // needed.
  std::vector<int> wrong(12, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    // t is captured by value because the loop moves on while the thread runs; the regex is
    // captured by reference, so that all the threads search with the same object.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // With i = 2 and t = 4 the text is "k2 abc4 de14", and group 2 of the last two matches
        // must read 4 and 14. The numbers differ between threads, so a matcher that got another
        // thread's text would be noticed. The size is tested first, before the matches are
        // indexed.
        const QString text = QStringLiteral("k%1 abc%2 de%3").arg(i).arg(t).arg(i * 7);
        const auto matches = regex->matches(text);
        if (matches.size() != 3 || matches[1].captured(text, 2) != QString::number(t) ||
            matches[2].captured(text, 2) != QString::number(i * 7)) {
          ++wrong[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const int w : wrong) EXPECT_EQ(w, 0);
}

TEST(CalendarReuse, ComponentsAgreeWithAFreshCalendarInAnyOrder) {
  const char* zones[] = {"Asia/Shanghai", "America/New_York", "UTC", "Australia/Lord_Howe"};
  const char* locales[] = {"zh_CN", "en_US", "de_DE"};
  // Around a New York daylight-saving change, a leap day, old and far dates, fractions of a second.
  const double instants[] = {1699990000, 1699990000.75, 1425276309, 1710054000, 1710053999,
                             951782400,  -2208988800,   4102444800, -0.5,       0};
  // 1710053999 and 1710054000 are one second apart but read 01:59:59 and 03:00:00 in New York.
  // -0.5 lies in the last second of 1969 in UTC, so fractions must round down, not towards zero.
  // The second round starts with whatever the first one left behind.
  for (int round = 0; round < 2; ++round) {
    for (const double at : instants) {
      for (const char* zone : zones) {
        for (const char* locale : locales) {
          SCOPED_TRACE(std::string(zone) + " " + locale + " " + std::to_string(at));
          // A new Calendar for each question, so whatever is carried over from earlier questions
          // lies outside this object.
          const Calendar calendar(*TimeZone::named(QString::fromLatin1(zone)), Locale(QString::fromLatin1(locale)));
          const DateComponents expected = freshComponents(zone, locale, at);
          EXPECT_EQ(calendar.components(Date(at)), expected);
          // The same question again, answered from what was kept.
          EXPECT_EQ(calendar.components(Date(at)), expected);
        }
      }
    }
  }
  // What a NaN time gives is not checked, only that it does not spoil the next answer for the same
  // zone and locale.
  const Calendar calendar(*TimeZone::named(QStringLiteral("UTC")), Locale(QStringLiteral("en_US")));
  (void)calendar.components(Date(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(calendar.components(Date(0)).year, 1970);
}

TEST(CalendarReuse, ThreadsKeepTheirOwnCalendars) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(6, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      const char* zone = t % 2 == 0 ? "Asia/Shanghai" : "America/New_York";
      const Calendar calendar(*TimeZone::named(QString::fromLatin1(zone)), Locale(QStringLiteral("en_US")));
      for (int i = 0; i < 200; ++i) {
        // Steps of three days span 597 days, so New York is asked about both winter and summer
        // time; the added hours keep the threads' instants apart.
        const double at = 1699990000.0 + double(i) * 86400.0 * 3.0 + double(t) * 3600.0;
        if (!(calendar.components(Date(at)) == freshComponents(zone, "en_US", at))) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const int w : wrong) EXPECT_EQ(w, 0);
}

// Formatters made and dropped in turn with different patterns, zones and locales each get their own format.
TEST(DateFormatterReuse, EachFormatterGetsTheFormatForItsOwnSettings) {
  const Date at(1425276309);  // 2015-03-02 06:05:09 UTC
  struct Case {
    const char* pattern;
    const char* zone;
    const char* locale;
    const char* expected;
  };
  // 06:05 UTC is 14:05 in Shanghai and, before daylight saving starts, 01:05 in New York. Chinese
  // characters in a pattern stand for themselves without quotes.
  const Case cases[] = {
      {"yyyy年MM月dd日 HH:mm", "Asia/Shanghai", "zh_CN", "2015年03月02日 14:05"},
      {"yyyy年MM月dd日 HH:mm", "UTC", "zh_CN", "2015年03月02日 06:05"},
      {"MMM.yyyy", "UTC", "en_US", "Mar.2015"},
      {"MMM.yyyy", "UTC", "de_DE", "März.2015"},
      {"dd", "America/New_York", "en_US", "02"},
      {"今天 HH:mm", "America/New_York", "zh_CN", "今天 01:05"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.pattern + std::string(" ") + c.zone + " " + c.locale);
      // Zone and locale are set after construction, so a format settled from the pattern alone
      // would give the wrong text.
      DateFormatter formatter(QString::fromUtf8(c.pattern));
      formatter.setTimeZone(*TimeZone::named(QString::fromLatin1(c.zone)));
      formatter.setLocale(Locale(QString::fromLatin1(c.locale)));
      EXPECT_EQ(formatter.stringFromDate(at), QString::fromUtf8(c.expected));
    }
  }
}

// Numeric patterns are written from the calendar's fields without ICU's formatter; everything must read as ICU
// writes it, in every zone and locale, including those with other digits or calendars.
TEST(DateFormatterReuse, NumericPatternsReadAsIcuWritesThem) {
  // Plain numeric patterns are mixed with ones that need the locale's words (MMM, EEE, a), quoted
  // text and an empty pattern. Widths matter too: for 2015, yy gives 15 and yyyyy gives 02015.
  const char* patterns[] = {"yyyy年MM月dd日 HH:mm",
                            "今天 HH:mm",
                            "MM-dd",
                            "yyyy-MM-dd HH:mm:ss",
                            "y.M.d H:m:s",
                            "yy",
                            "yyyyy",
                            "dd",
                            "MMM.yyyy",
                            "yyyy.MM.dd 'at' HH:mm",
                            "EEE HH:mm",
                            "ah:mm",
                            "H时",
                            ""};
  const char* zones[] = {"Asia/Shanghai", "America/New_York", "Pacific/Kiritimati"};
  const char* locales[] = {"zh_CN", "en_US", "ar_EG", "zh_CN@numbers=hanidec", "th_TH", "ja_JP@calendar=japanese"};
  // The .999 must still read as second 09, not 10. The fifth instant lies long before 1582, where
  // ICU's Gregorian calendar counts by Julian rules, and the last is the start of the year 3000 in
  // UTC.
  const double instants[] = {1699990000, 1425276309.999, 951782400, -2208988800, -62135596800 - 86400, 32503680000};
  for (const char* pattern : patterns) {
    for (const char* zone : zones) {
      for (const char* locale : locales) {
        DateFormatter formatter(QString::fromUtf8(pattern));
        formatter.setTimeZone(*TimeZone::named(QString::fromLatin1(zone)));
        formatter.setLocale(Locale(QString::fromLatin1(locale)));
        // One formatter answers for all the instants, so its later answers come after it has
        // formatted other dates.
        for (const double at : instants) {
          SCOPED_TRACE(std::string(pattern) + " " + zone + " " + locale + " " + std::to_string(at));
          EXPECT_EQ(formatter.stringFromDate(Date(at)), freshFormat(pattern, zone, locale, at));
        }
      }
    }
  }
}
