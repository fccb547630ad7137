/*
 * Compiles ICU patterns into shared objects and runs searches and template replacements with them.
 * A compile request tries the calling thread's recent list, then the shared cache, and only then
 * ICU. Both search methods go through collect(), which borrows an idle matcher, turns each hit
 * into ranges and gives the matcher back unless ICU failed. Replacement works on those ranges, so
 * it needs the very text that was searched. One lock guards the cache and one per object its idle
 * matchers; neither is held while ICU compiles or searches.
 */
#include "Platform/Foundation/Regex.h"

#include "Platform/Foundation/IcuText.h"

#include <unicode/regex.h>
#include <unicode/utypes.h>

#include <array>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace fnd {

namespace {

constexpr std::size_t kCacheLimit = 256;
// More matchers than searches running at once on one pattern are never needed.
constexpr std::size_t kIdleMatchers = 8;

struct CacheKey {
  QString pattern;
  unsigned options;
  bool operator==(const CacheKey& other) const { return options == other.options && pattern == other.pattern; }
};

struct CacheKeyHash {
  std::size_t operator()(const CacheKey& key) const noexcept { return qHash(key.pattern, key.options); }
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<CacheKey, std::shared_ptr<const Regex>, CacheKeyHash> entries;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

// The Option bits have values of their own, so they are translated one by one. Other bits are
// ignored here but still make a separate cache key.
uint32_t icuFlags(unsigned options) {
  uint32_t flags = 0;
  if ((options & Regex::kCaseInsensitive) != 0) {
    flags |= UREGEX_CASE_INSENSITIVE;
  }
  if ((options & Regex::kDotMatchesLineSeparators) != 0) {
    flags |= UREGEX_DOTALL;
  }
  if ((options & Regex::kAnchorsMatchLines) != 0) {
    flags |= UREGEX_MULTILINE;
  }
  if ((options & Regex::kIgnoreMetacharacters) != 0) {
    flags |= UREGEX_LITERAL;
  }
  return flags;
}

// Compares the length with what is left after the location, since adding the two could overflow.
// In a text of 5, {3, 2} passes and {3, 3} fails; {5, 0} passes, which allows an empty match at
// the very end.
bool rangeInside(const QString& text, const Range& range) {
  return range.location >= 0 && range.length >= 0 && range.location <= text.size() &&
         range.length <= text.size() - range.location;
}

}  // namespace

QString Regex::Match::captured(const QString& text, std::size_t group) const {
  if (group >= groups.size() || !groups[group].found()) {
    return QString();
  }
  return text.mid(groups[group].location, groups[group].length);
}

// Needs a non-null `compiled`, which compile() has checked. The matcher made to read the group
// count becomes the first idle one; if making it fails, the count stays 0.
Regex::Regex(QString pattern, unsigned options, std::unique_ptr<icu::RegexPattern> compiled)
    : pattern_(std::move(pattern)), options_(options), compiled_(std::move(compiled)) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(status));
  groupCount_ = U_SUCCESS(status) && matcher ? static_cast<std::size_t>(matcher->groupCount()) : 0;
  if (U_SUCCESS(status) && matcher) {
    matchers_.push_back(std::move(matcher));
  }
}

Regex::~Regex() = default;

std::shared_ptr<const Regex> Regex::compile(const QString& pattern, unsigned options, Error* error) {
  // Callers compile the same few patterns over and over (every emoticon of every card): each thread looks at the
  // ones it used last before hashing a pattern under the shared lock.
  struct Recent {
    QString pattern;
    unsigned options = 0;
    std::shared_ptr<const Regex> regex;
  };
  thread_local std::array<Recent, 8> recent;
  thread_local std::size_t nextRecent = 0;
  for (const Recent& r : recent) {
    if (r.regex && r.options == options && r.pattern == pattern) {
      return r.regex;
    }
  }
  // Overwrites the slots in turn, however lately they were used: after slot 7 comes (7 + 1) % 8 =
  // 0. A slot keeps its regex alive even when the shared cache has dropped it.
  const auto remember = [&](const std::shared_ptr<const Regex>& regex) {
    recent[nextRecent] = Recent{pattern, options, regex};
    nextRecent = (nextRecent + 1) % recent.size();
  };
  CacheKey key{pattern, options};
  {
    // Held for the lookup only, so a slow compilation does not block other threads; two of them
    // may compile the same new pattern.
    std::lock_guard lock(cache().mutex);
    if (auto it = cache().entries.find(key); it != cache().entries.end()) {
      remember(it->second);
      return it->second;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icutext::copy(pattern), icuFlags(options), parseError, status));
  if (U_FAILURE(status) || !compiled) {
    if (error != nullptr) {
      error->domain = QStringLiteral("fnd.Regex");
      error->code = status;
      error->userInfo.insert(kLocalizedDescriptionKey,
                             QStringLiteral("invalid regular expression \"%1\": %2 at offset %3")
                                 .arg(pattern, QString::fromLatin1(u_errorName(status)))
                                 .arg(parseError.offset));
    }
    return nullptr;
  }
  std::shared_ptr<const Regex> regex(new Regex(pattern, options, std::move(compiled)));
  std::lock_guard lock(cache().mutex);
  // Everything goes at once at the limit. Patterns in use survive, because their holders share
  // ownership.
  if (cache().entries.size() >= kCacheLimit) {
    cache().entries.clear();
  }
  // If another thread stored this key meanwhile, emplace keeps that entry and this call returns
  // its own equal object.
  cache().entries.emplace(std::move(key), regex);
  remember(regex);
  return regex;
}

std::vector<Regex::Match> Regex::collect(const QString& text, std::optional<Range> range, bool firstOnly) const {
  std::vector<Match> found;
  const Range region = range.value_or(Range{0, text.size()});
  // Positions are read as int32_t below, so a longer text gives no matches.
  if (!rangeInside(text, region) || text.size() > std::numeric_limits<int32_t>::max()) {
    return found;
  }
  UErrorCode status = U_ZERO_ERROR;
  // The matcher reads the text in place; `input` and `text` outlive its use here, and it is reset to other text
  // before it reads again.
  const icu::UnicodeString input = icutext::alias(text);
  std::unique_ptr<icu::RegexMatcher> matcher = takeMatcher();
  if (!matcher) {
    return found;
  }
  // The reset must come first: it puts the region back to the whole input and would undo one set
  // earlier.
  matcher->reset(input);
  matcher->region(static_cast<int64_t>(region.location), static_cast<int64_t>(region.end()), status);
  // A search that fails midway ends the loop, and the matches found before it are still returned.
  // After an empty match ICU moves on by itself, so the loop ends.
  while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
    Match match;
    match.groups.reserve(groupCount_ + 1);
    for (std::size_t g = 0; g <= groupCount_; ++g) {
      const int32_t start = matcher->start(static_cast<int32_t>(g), status);
      const int32_t end = matcher->end(static_cast<int32_t>(g), status);
      // ICU gives -1 as the start of a group that took no part. A start of 4 and an end of 7
      // become {4, 3}.
      match.groups.push_back(start < 0 ? Range::notFound() : Range{start, end - start});
    }
    match.range = match.groups.front();
    found.push_back(std::move(match));
    if (firstOnly) {
      break;
    }
  }
  // One that failed may keep the failure for its next search: let it go.
  if (U_SUCCESS(status)) {
    giveBack(std::move(matcher));
  }
  return found;
}

// Takes the matcher returned last, or makes one outside the lock when none is idle. The caller
// owns it alone; null means ICU could not make one.
std::unique_ptr<icu::RegexMatcher> Regex::takeMatcher() const {
  {
    std::lock_guard lock(matchersMutex_);
    if (!matchers_.empty()) {
      std::unique_ptr<icu::RegexMatcher> matcher = std::move(matchers_.back());
      matchers_.pop_back();
      return matcher;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(status));
  if (U_FAILURE(status)) {
    return nullptr;
  }
  return matcher;
}

void Regex::giveBack(std::unique_ptr<icu::RegexMatcher> matcher) const {
  std::lock_guard lock(matchersMutex_);
  if (matchers_.size() < kIdleMatchers) {
    matchers_.push_back(std::move(matcher));
  }
}

std::vector<Regex::Match> Regex::matches(const QString& text, std::optional<Range> range) const {
  return collect(text, range, false);
}

std::optional<Regex::Match> Regex::firstMatch(const QString& text, std::optional<Range> range) const {
  std::vector<Match> found = collect(text, range, true);
  if (found.empty()) {
    return std::nullopt;
  }
  return std::move(found.front());
}

QString Regex::expandTemplate(const QString& text, const Match& match, const QString& templ) const {
  // Counts the digits of groupCount_: 9 groups give 1, 12 give 2. So "$12" is group 12 when there
  // are 12 groups, but group 1 followed by the text "2" when there are 3.
  int maxDigits = 1;
  for (std::size_t n = groupCount_; n >= 10; n /= 10) {
    ++maxDigits;
  }
  QString out;
  out.reserve(templ.size());
  for (qsizetype i = 0; i < templ.size(); ++i) {
    const QChar c = templ.at(i);
    if (c == QLatin1Char('\\') && i + 1 < templ.size()) {
      out.append(templ.at(++i));
      continue;
    }
    const auto isDigitAt = [&templ](qsizetype at) {
      return at < templ.size() && templ.at(at).unicode() >= u'0' && templ.at(at).unicode() <= u'9';
    };
    if (c != QLatin1Char('$') || !isDigitAt(i + 1)) {
      out.append(c);
      continue;
    }
    std::size_t group = 0;
    int digits = 0;
    while (digits < maxDigits && isDigitAt(i + 1)) {
      group = group * 10 + (templ.at(i + 1).unicode() - u'0');
      ++digits;
      ++i;
    }
    out.append(match.captured(text, group));
  }
  return out;
}

QString Regex::replaceAll(const QString& text, const QString& templ, qsizetype* count) const {
  const std::vector<Match> found = matches(text);
  if (count != nullptr) {
    *count = static_cast<qsizetype>(found.size());
  }
  if (found.empty()) {
    return text;
  }
  QString out;
  out.reserve(text.size());
  qsizetype copied = 0;
  for (const Match& match : found) {
    // Matches come in ascending order without overlap, so this length is never negative. For
    // "a1b22" with matches {1, 1} and {3, 2} it copies "a", then "b", and the tail is empty.
    out.append(QStringView(text).mid(copied, match.range.location - copied));
    out.append(expandTemplate(text, match, templ));
    copied = match.range.end();
  }
  out.append(QStringView(text).mid(copied));
  return out;
}

QString Regex::escapedTemplate(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    // Only these two are special to expandTemplate(): "$5" becomes "\$5", which expands back to
    // "$5".
    if (c == QLatin1Char('\\') || c == QLatin1Char('$')) {
      out.append(QLatin1Char('\\'));
    }
    out.append(c);
  }
  return out;
}

}  // namespace fnd
