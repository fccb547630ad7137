/*
 * Checks duration texts, the split of a long interval into calendar parts, and the formatter
 * factories. The first test fixes zone and clock, then restores both.
 */
#include "Classes/shell/helpers/NSDate+TimeInterval.h"
#include "Classes/shell/helpers/NSDateFormatter+Category.h"
#include "Platform/Foundation/Clock.h"

#include <gtest/gtest.h>

TEST(NSDateTimeInterval, DurationTexts) {
  const fnd::TimeZone savedZone = fnd::TimeZone::current();
  fnd::TimeZone::setCurrent("UTC");
  fnd::Clock::useVirtual(1425276309);
  struct Case {
    double seconds;
    const char* expected;
  };
  // Fractions are cut, not rounded, and whole days drop out: 86461 seconds leave 61, shown as
  // 1:01. Hours appear only when not zero.
  for (const Case c : {Case{59, "0:59"}, Case{3600, "1:00:00"}, Case{187, "3:07"}, Case{3729, "1:02:09"},
                       Case{0, "0:00"}, Case{59.9, "0:59"}, Case{86400 + 61, "1:01"}}) {
    EXPECT_EQ(NSDate_TimeInterval::timeDescriptionOfTimeInterval(c.seconds), c.expected) << c.seconds;
  }
  // Calendar parts depend on the start date: from 2 March 2015, 366 days reach 2 March 2016, 31
  // more reach 2 April, and 3 remain, hence 1, 1, 3.
  const fnd::DateComponents c = NSDate_TimeInterval::componetsWithTimeInterval(400 * 86400.0 + 3725);
  EXPECT_EQ((std::vector<int>{c.year, c.month, c.day, c.hour, c.minute, c.second}),
            (std::vector<int>{1, 1, 3, 1, 2, 5}));
  fnd::Clock::useReal();
  fnd::TimeZone::setCurrent(savedZone);
}

TEST(NSDateFormatterCategory, EveryCallMakesANewFormatter) {
  const auto a = NSDateFormatter_Category::defaultDateFormatter();
  const auto b = NSDateFormatter_Category::defaultDateFormatter();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->dateFormat(), "yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(NSDateFormatter_Category::dateFormatterWithFormat("HH")->dateFormat(), "HH");
  EXPECT_TRUE(NSDateFormatter_Category::dateFormatter()->dateFormat().isEmpty());
}
