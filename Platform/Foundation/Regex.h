#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Range.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexMatcher;
class RegexPattern;
U_NAMESPACE_END

namespace fnd {

// A compiled regular expression with ICU's syntax and semantics, working on UTF-16 indexes as QString does.
// Immutable once compiled, so one object may be used from several threads at once.
class Regex final {
 public:
  enum Option : unsigned {
    kNone = 0,
    kCaseInsensitive = 1U << 0,
    kDotMatchesLineSeparators = 1U << 1,
    kAnchorsMatchLines = 1U << 2,
    // The pattern is matched as plain text.
    kIgnoreMetacharacters = 1U << 3,
  };

  // One match: the whole range and the range of every capture group (group 0 is the whole match). A group that
  // took no part in the match has a not-found range.
  struct Match final {
    Range range;
    std::vector<Range> groups;

    [[nodiscard]] QString captured(const QString& text, std::size_t group) const;
  };

  // Compiles the pattern, or gives an empty pointer and fills `error` (domain "fnd.Regex", ICU's error code, a
  // description naming the offending offset). Compiled patterns are cached per pattern and options.
  [[nodiscard]] static std::shared_ptr<const Regex> compile(const QString& pattern, unsigned options = kNone,
                                                            Error* error = nullptr);

  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  [[nodiscard]] const QString& pattern() const { return pattern_; }
  [[nodiscard]] unsigned options() const { return options_; }
  [[nodiscard]] std::size_t numberOfCaptureGroups() const { return groupCount_; }

  // The first match inside `range` (the whole text when absent). A range reaching outside the text matches
  // nothing. Anchors match at the range's ends.
  [[nodiscard]] std::optional<Match> firstMatch(const QString& text, std::optional<Range> range = std::nullopt) const;
  [[nodiscard]] std::vector<Match> matches(const QString& text, std::optional<Range> range = std::nullopt) const;

  // Replaces every match with the template: "$n" is group n, read with at most as many digits as the largest
  // group number has ("" for a group that took no part or does not exist); "\" takes the next character
  // literally; any other "$" is itself.
  [[nodiscard]] QString replaceAll(const QString& text, const QString& templ, qsizetype* count = nullptr) const;

  // The template expanded for one match.
  [[nodiscard]] QString expandTemplate(const QString& text, const Match& match, const QString& templ) const;

  // The template text that stands for `text` literally.
  [[nodiscard]] static QString escapedTemplate(const QString& text);

 private:
  Regex(QString pattern, unsigned options, std::unique_ptr<icu::RegexPattern> compiled);
  [[nodiscard]] std::vector<Match> collect(const QString& text, std::optional<Range> range, bool firstOnly) const;

  [[nodiscard]] std::unique_ptr<icu::RegexMatcher> takeMatcher() const;
  void giveBack(std::unique_ptr<icu::RegexMatcher> matcher) const;

  QString pattern_;
  unsigned options_;
  std::unique_ptr<icu::RegexPattern> compiled_;
  std::size_t groupCount_ = 0;
  // Matchers are costly to make and hold no state between searches once reset, so finished ones are kept for the
  // next search; each is used by one search at a time.
  mutable std::mutex matchersMutex_;
  mutable std::vector<std::unique_ptr<icu::RegexMatcher>> matchers_;
};

}  // namespace fnd
