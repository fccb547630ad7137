/*
 * Pins down string helpers that split text into user-visible characters, trim it, replace ignoring
 * case and lowercase it. Each test passes literal input to static functions and compares the whole
 * result, so no state passes between tests.
 */
#include "Platform/Foundation/StringUtils.h"

#include <gtest/gtest.h>

using fnd::Range;
using fnd::StringUtils;

TEST(StringUtils, GraphemeClustersJoinWhatReadsAsOneCharacter) {
  // A letter, a thumb with a skin tone, a flag, e with a combining accent, a CJK character.
  const QString text = QString::fromUtf8("a👍🏽🇨🇳e\u0301中");
  // Each range is a start and a length in UTF-16 units, not code points. The thumb and its skin
  // tone are two surrogate pairs, so 4 units from 1, and the flag's two regional indicators take 4
  // more from 5.
  const std::vector<Range> expected = {{0, 1}, {1, 4}, {5, 4}, {9, 2}, {11, 1}};
  EXPECT_EQ(StringUtils::graphemeClusters(text), expected);
  EXPECT_EQ(StringUtils::graphemeCount(text), 5);
  EXPECT_EQ(StringUtils::graphemeCount(QString()), 0);
}

TEST(StringUtils, TrimsByCharacterSet) {
  using Set = StringUtils::CharacterSet;
  struct Case {
    QString in;
    Set set;
    QString expected;
  };
  const std::vector<Case> cases = {
      {QString::fromUtf8(" \t\u3000x y\u00a0 "), Set::kWhitespace, "x y"},
      {"\nx\n", Set::kWhitespace, "\nx\n"},
      {QString::fromUtf8("\r\n\u2028 x \u0085"), Set::kWhitespaceAndNewline, "x"},
      {" \n ", Set::kWhitespaceAndNewline, ""},
      {QString::fromUtf8(" 😀 "), Set::kWhitespace, QString::fromUtf8("😀")},
      {"", Set::kWhitespace, ""},
      // An unpaired surrogate inside survives trimming unchanged.
      {QString(" a") + QChar(0xD800) + QString("b "), Set::kWhitespace, QString("a") + QChar(0xD800) + QString("b")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringUtils::trimmed(c.in, c.set), c.expected);
  }
}

TEST(StringUtils, ReplacesWithoutCaseTakingBothTextsLiterally) {
  qsizetype count = 0;
  // The replacement would be a group reference and an escape if handed to a regex engine, yet it
  // must come out as typed.
  EXPECT_EQ(StringUtils::replaceCaseInsensitive("Hello hello HELLO", "hello", "$1\\", &count), "$1\\ $1\\ $1\\");
  EXPECT_EQ(count, 3);
  // The dot matches only a dot, so axb stays. The count is overwritten by each call, not added to.
  EXPECT_EQ(StringUtils::replaceCaseInsensitive("axb a.b", "A.B", "-", &count), "axb -");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(StringUtils::replaceCaseInsensitive("abc", "", "-", &count), "abc");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(StringUtils::replaceCaseInsensitive(QString::fromUtf8("ÄPFEL äpfel"), QString::fromUtf8("äpfel"), "x"),
            "x x");
}

TEST(StringUtils, LowercaseUsesUnicodeMappings) {
  EXPECT_EQ(StringUtils::lowercase(QString::fromUtf8("HeLLo ÀÉ ΣΟΦΙΑ 中")), QString::fromUtf8("hello àé σοφια 中"));
  EXPECT_EQ(StringUtils::lowercase(QString()), QString());
}
