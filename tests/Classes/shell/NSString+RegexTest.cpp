/*
 * Checks regex search and replacement on strings. Searches return a range or the not-found value;
 * replacement either returns a new text or edits in place and returns a count. An invalid pattern
 * behaves like one without matches.
 */
#include "Classes/shell/helpers/NSString+Regex.h"

#include <gtest/gtest.h>

using fnd::Range;

TEST(NSStringRegex, RangeOfRegexIsCaseInsensitiveAndNotFoundOtherwise) {
  struct Case {
    QString text;
    QString pattern;
    std::optional<Range> within;
    Range expected;
  };
  // Locations count UTF-16 units from the start of the whole text, even with a search range. Range
  // {1, 5} of abcabc covers bcabc and finds 3; {1, 4} stops one character short of the match; {2,
  // 9} runs past the end and finds nothing.
  const std::vector<Case> cases = {
      {"Hello World", "world", std::nullopt, {6, 5}},
      {"Hello World", "planet", std::nullopt, Range::notFound()},
      {"Hello World", "(", std::nullopt, Range::notFound()},
      {QString::fromUtf8("看 http://A.cn 吧"), "https?://[a-z.]+", std::nullopt, {2, 11}},
      {"abcabc", "ABC", Range{1, 5}, {3, 3}},
      {"abcabc", "ABC", Range{1, 4}, Range::notFound()},
      {"abc", "a", Range{2, 9}, Range::notFound()},
  };
  for (const Case& c : cases) {
    const Range found = c.within ? NSString_Regex::rangeOfRegex(c.text, c.pattern, *c.within)
                                 : NSString_Regex::rangeOfRegex(c.text, c.pattern);
    EXPECT_EQ(found, c.expected) << c.pattern.toStdString();
  }
  EXPECT_EQ(NSString_Regex::rangeOfRegex("x", "y").location, fnd::kNotFound);
  EXPECT_EQ(NSString_Regex::rangeOfRegex("x", "y").length, 0);
}

TEST(NSStringRegex, TranslateAndReplaceUseTemplates) {
  // A group that took no part expands to nothing: Tom fills $1 and TIM fills $2, with the case of
  // the text kept.
  EXPECT_EQ(NSString_Regex::translateOccurrencesOfRegex("Tom and TIM", "t(o)m|t(i)m", "<$1$2>"), "<o> and <I>");
  EXPECT_EQ(NSString_Regex::translateOccurrencesOfRegex("abc", "[", "x"), "abc");

  QString text = QString::fromUtf8("[微笑]好[大笑]");
  EXPECT_EQ(NSMutableString_Regex::replaceOccurrencesOfRegex(text, "\\[([\u4e00-\u9fa5]+)\\]", "($1)"), 2);
  EXPECT_EQ(text, QString::fromUtf8("(微笑)好(大笑)"));
  EXPECT_EQ(NSMutableString_Regex::replaceOccurrencesOfRegex(text, "zzz", "y"), 0);
  EXPECT_EQ(NSMutableString_Regex::replaceOccurrencesOfRegex(text, "(", "y"), 0);
  EXPECT_EQ(text, QString::fromUtf8("(微笑)好(大笑)"));
}
