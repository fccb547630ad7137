/*
 * Tests a regular expression wrapper whose patterns are compiled once and shared. Compiling yields
 * a pointer that is null for a bad pattern, so the tests assert it before use. Matches are
 * reported as ranges of location and length in UTF-16 units, counted from the start of the whole
 * text even when the search is limited to a part of it. Replacement, capture groups, error reports
 * and use from several threads are covered as well.
 */
#include "Platform/Foundation/Regex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using fnd::Range;
using fnd::Regex;

namespace {

// One search: an empty "within" searches the whole text, and Range::notFound() as "expected" means
// that nothing may match.
struct FindCase {
  const char* name;
  QString pattern;
  unsigned options;
  QString text;
  std::optional<Range> within;
  Range expected;
};

}  // namespace

TEST(Regex, FirstMatchFollowsIcuSemanticsOnUtf16Indexes) {
  // Range{1, 4} of "ab-ab" covers "b-ab", so the hit is at 3 in the full text, not at 2 in the
  // part. Range{0, 3} of "xabc" ends after "xab", one letter too early. Range{2, 5} would end at 7
  // in a text of 3 units and finds nothing, although an "a" stands at 2. The emoji takes two
  // units, which puts the x at 2.
  const std::vector<FindCase> cases = {
      {"case-insensitive", "world", Regex::kCaseInsensitive, "Hello WORLD", std::nullopt, {6, 5}},
      {"case-sensitive by default", "world", Regex::kNone, "Hello WORLD", std::nullopt, Range::notFound()},
      {"CJK range",
       QString::fromUtf8("[\u4e00-\u9fa5]+"),
       Regex::kNone,
       QString::fromUtf8("abc中文def"),
       std::nullopt,
       {3, 2}},
      {"look-behind", "(?<=@)\\w+", Regex::kNone, "hi @alice!", std::nullopt, {4, 5}},
      {"alternation", "cat|dog", Regex::kNone, "hotdog", std::nullopt, {3, 3}},
      {"index after an emoji counts UTF-16 units", "x", Regex::kNone, QString::fromUtf8("😀x"), std::nullopt, {2, 1}},
      {"range skips an earlier match", "ab", Regex::kNone, "ab-ab", Range{1, 4}, {3, 2}},
      {"match must end inside the range", "abc", Regex::kNone, "xabc", Range{0, 3}, Range::notFound()},
      {"anchor holds at the range start", "^b", Regex::kNone, "ab", Range{1, 1}, {1, 1}},
      {"range beyond the text finds nothing", "a", Regex::kNone, "aaa", Range{2, 5}, Range::notFound()},
      {"negative location finds nothing", "a", Regex::kNone, "aaa", Range{-1, 2}, Range::notFound()},
      {"dot stops at a newline", "a.b", Regex::kNone, "a\nb", std::nullopt, Range::notFound()},
      {"dot-all crosses a newline", "a.b", Regex::kDotMatchesLineSeparators, "a\nb", std::nullopt, {0, 3}},
      {"multi-line anchors", "^b$", Regex::kAnchorsMatchLines, "a\nb\nc", std::nullopt, {2, 1}},
      {"without multi-line ^ is the text start", "^b$", Regex::kNone, "a\nb\nc", std::nullopt, Range::notFound()},
      {"metacharacters ignored", "a.b", Regex::kIgnoreMetacharacters, "axb a.b", std::nullopt, {4, 3}},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto regex = Regex::compile(c.pattern, c.options);
    ASSERT_TRUE(regex);
    const auto match = regex->firstMatch(c.text, c.within);
    // A missing match is mapped to notFound() so that hits and misses go through the same
    // comparison.
    EXPECT_EQ(match ? match->range : Range::notFound(), c.expected);
  }
}

TEST(Regex, CaptureGroupsReportRangesAndUnmatchedGroups) {
  const auto regex = Regex::compile("(\\d+)-(x)?(\\d+)");
  ASSERT_TRUE(regex);
  EXPECT_EQ(regex->numberOfCaptureGroups(), 3U);
  const QString text = "tel 12-34";
  const auto match = regex->firstMatch(text);
  ASSERT_TRUE(match);
  // Three capture groups give four entries, because entry 0 is the whole match "12-34" at 4 with
  // length 5.
  ASSERT_EQ(match->groups.size(), 4U);
  EXPECT_EQ(match->groups[0], (Range{4, 5}));
  EXPECT_EQ(match->groups[1], (Range{4, 2}));
  // The optional (x) took no part in the match, but it keeps its entry, so the group after it is
  // still number 3.
  EXPECT_FALSE(match->groups[2].found());
  EXPECT_EQ(match->captured(text, 3), "34");
  EXPECT_TRUE(match->captured(text, 2).isEmpty());
  // A number past the last group gives an empty text instead of reading outside the list.
  EXPECT_TRUE(match->captured(text, 9).isEmpty());
}

TEST(Regex, AllMatchesInOrderIncludingEmptyOnes) {
  const auto words = Regex::compile("[a-z]+", Regex::kCaseInsensitive);
  ASSERT_TRUE(words);
  const auto found = words->matches("one, Two;three");
  ASSERT_EQ(found.size(), 3U);
  // "Two" starts at 5, after "one, ", and "three" at 9, after the semicolon.
  EXPECT_EQ(found[1].range, (Range{5, 3}));
  EXPECT_EQ(found[2].range, (Range{9, 5}));

  const auto empty = Regex::compile("x*");
  ASSERT_TRUE(empty);
  // x* matches nothing before a, b and c and once more at the end of the text; the search has to
  // step forward after an empty match or it would not finish.
  EXPECT_EQ(empty->matches("abc").size(), 4U);
}

TEST(Regex, ReplaceAllExpandsTemplates) {
  struct Case {
    const char* name;
    QString pattern;
    QString text;
    QString templ;
    QString expected;
    qsizetype count;
  };
  const std::vector<Case> cases = {
      {"groups swap", "(\\w+)@(\\w+)", "a@b c@d", "$2@$1", "b@a d@c", 2},
      {"a group that took no part gives nothing", "(a)|(b)", "ab", "[$1$2]", "[a][b]", 2},
      {"a group beyond the pattern gives nothing", "(a)", "a", "<$5>", "<>", 1},
      {"digits past the largest group are text", "(a)", "a", "$10", "a0", 1},
      {"$0 is the whole match", "b+", "abbc", "($0)", "a(bb)c", 1},
      {"backslash escapes", "a", "a", "\\$1\\\\", "$1\\", 1},
      {"a lone dollar is itself", "a", "a", "$x$", "$x$", 1},
      {"no match keeps the text", "z", "abc", "-", "abc", 0},
      {"empty matches", "x*", "abc", "-", "-a-b-c-", 4},
      {"CJK text", QString::fromUtf8("[\u4e00-\u9fa5]"), QString::fromUtf8("a中b文"), "*", "a*b*", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex);
    // Starting at -1 exposes a call that leaves the count unset, also in the row that expects 0.
    qsizetype count = -1;
    EXPECT_EQ(regex->replaceAll(c.text, c.templ, &count), c.expected);
    EXPECT_EQ(count, c.count);
  }
}

TEST(Regex, InvalidPatternGivesAnErrorNotACrash) {
  // In a{2,1} the maximum is below the minimum, (?<=a+) is a look-behind without an upper length,
  // and the last pattern is a single backslash with nothing to escape.
  for (const QString& pattern : {QString("("), QString("[a-"), QString("a{2,1}"), QString("(?<=a+)b"), QString("\\")}) {
    SCOPED_TRACE(pattern.toStdString());
    fnd::Error error;
    EXPECT_FALSE(Regex::compile(pattern, Regex::kNone, &error));
    EXPECT_EQ(error.domain, "fnd.Regex");
    EXPECT_NE(error.code, 0);
    EXPECT_TRUE(error.localizedDescription().contains(pattern));
    // The error argument may be left out; the null result alone reports the failure.
    EXPECT_FALSE(Regex::compile(pattern));
  }
}

TEST(Regex, CompiledPatternsAreSharedAcrossThreads) {
  const auto first = Regex::compile("(\\d+)");
  // This compares pointers, not contents: the same pattern and options must give the same object,
  // while different options must give another one.
  EXPECT_EQ(first, Regex::compile("(\\d+)"));
  EXPECT_NE(first, Regex::compile("(\\d+)", Regex::kCaseInsensitive));

  std::vector<std::thread> threads;
  std::vector<int> sums(4, 0);
  for (std::size_t t = 0; t < sums.size(); ++t) {
    // The index is captured by value because the loop variable moves on. Each thread adds to its
    // own element of a vector that no longer grows, so the sums need no lock.
    threads.emplace_back([t, &sums] {
      for (int i = 0; i < 200; ++i) {
        const auto regex = Regex::compile("(\\d+)");
        const QString text = QString("n%1 m%2").arg(i).arg(t);
        sums[t] += static_cast<int>(regex->matches(text).size());
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const int sum : sums) {
    // Each text holds two numbers, as in "n7 m2", so 200 rounds make 400 matches.
    EXPECT_EQ(sum, 400);
  }
}
