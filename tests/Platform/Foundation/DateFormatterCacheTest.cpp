#include "Platform/Foundation/DateFormatter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using fnd::Date;
using fnd::DateFormatter;
using fnd::Locale;
using fnd::TimeZone;

namespace {

// 2015-03-02 06:05:09 UTC.
constexpr double kAt = 1425276309;

// Restores the process locale and zone that a test changes.
class DateFormatterCacheTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Locale::setCurrent(locale_);
    TimeZone::setCurrent(zone_.identifier());
  }

 private:
  Locale locale_ = Locale::current();
  TimeZone zone_ = TimeZone::current();
};

}  // namespace

// Formats are shared per thread, so a formatter made after the process zone or locale changed must not get one
// built for the old ones, and changing a formatter's own settings must take effect at once.
TEST_F(DateFormatterCacheTest, FollowsZoneLocaleAndPatternChanges) {
  struct Case {
    const char* zone;
    const char* locale;
    const char* expected;
  };
  const Case cases[] = {
      {"Asia/Shanghai", "zh_CN", "2015年3月2日 下午2:05"},  {"UTC", "zh_CN", "2015年3月2日 上午6:05"},
      {"America/New_York", "en_US", "2015年3月2日 AM1:05"}, {"Asia/Shanghai", "en_US", "2015年3月2日 PM2:05"},
      {"Asia/Shanghai", "zh_CN", "2015年3月2日 下午2:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone + std::string(" ") + c.locale);
    ASSERT_TRUE(TimeZone::setCurrent(QString::fromLatin1(c.zone)));
    Locale::setCurrent(Locale(QString::fromLatin1(c.locale)));
    DateFormatter formatter(QString::fromUtf8("yyyy年M月d日 ah:mm"));
    EXPECT_EQ(formatter.stringFromDate(Date(kAt)), QString::fromUtf8(c.expected));
  }

  DateFormatter formatter(QStringLiteral("HH:mm"));
  formatter.setTimeZone(*TimeZone::named(QStringLiteral("UTC")));
  EXPECT_EQ(formatter.stringFromDate(Date(kAt)), QStringLiteral("06:05"));
  formatter.setTimeZone(*TimeZone::named(QStringLiteral("Asia/Tokyo")));
  EXPECT_EQ(formatter.stringFromDate(Date(kAt)), QStringLiteral("15:05"));
  formatter.setDateFormat(QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(formatter.stringFromDate(Date(kAt)), QStringLiteral("2015-03-02"));
  formatter.setLocale(Locale(QStringLiteral("en_US")));
  formatter.setDateFormat(QStringLiteral("EEE"));
  EXPECT_EQ(formatter.stringFromDate(Date(kAt)), QStringLiteral("Mon"));
  formatter.setLocale(Locale(QStringLiteral("zh_CN")));
  EXPECT_EQ(formatter.stringFromDate(Date(kAt)), QString::fromUtf8("周一"));
}

// One formatter shared by threads that format and parse at once, each in other zones with its own formatters:
// no thread sees another's format state.
TEST_F(DateFormatterCacheTest, ThreadsFormatAndParseWithoutInterference) {
  DateFormatter shared(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  shared.setLocale(Locale(QStringLiteral("en_US")));
  shared.setTimeZone(*TimeZone::named(QStringLiteral("UTC")));
  // Zones without daylight saving, so the wall time is the same every day.
  const char* zones[] = {"UTC", "Asia/Shanghai", "Asia/Kolkata", "Asia/Tokyo"};
  const char* expected[] = {"06:05", "14:05", "11:35", "15:05"};
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      DateFormatter own(QStringLiteral("HH:mm"));
      own.setTimeZone(*TimeZone::named(QString::fromLatin1(zones[t])));
      for (int i = 0; i < 200; ++i) {
        const Date at(kAt + 86400.0 * i);
        if (own.stringFromDate(at) != QString::fromLatin1(expected[t])) ++failures[t];
        const QString text = shared.stringFromDate(at);
        const auto back = shared.dateFromString(text);
        if (!back || back->timeIntervalSince1970() != at.timeIntervalSince1970()) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}
