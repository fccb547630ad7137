#include "Platform/Foundation/StringUtils.h"

#include "Platform/Foundation/IcuText.h"
#include "Platform/Foundation/Regex.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <memory>

namespace fnd {

std::vector<Range> StringUtils::graphemeClusters(const QString& text) {
  std::vector<Range> clusters;
  if (text.isEmpty()) {
    return clusters;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !iterator) {
    // Without break rules every UTF-16 unit stands alone; better than losing the text.
    for (qsizetype i = 0; i < text.size(); ++i) {
      clusters.push_back(Range{i, 1});
    }
    return clusters;
  }
  const icu::UnicodeString input = icutext::alias(text);
  iterator->setText(input);
  int32_t start = iterator->first();
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
    clusters.push_back(Range{start, end - start});
  }
  return clusters;
}

qsizetype StringUtils::graphemeCount(const QString& text) {
  return static_cast<qsizetype>(graphemeClusters(text).size());
}

bool StringUtils::isMember(char32_t codePoint, CharacterSet set) {
  const auto c = static_cast<UChar32>(codePoint);
  if (c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR) {
    return true;
  }
  if (set == CharacterSet::kWhitespaceAndNewline) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
  }
  return false;
}

QString StringUtils::trimmed(const QString& text, CharacterSet set) {
  // Work on UTF-16 indexes so that nothing but the trimmed ends changes (an unpaired surrogate stays as it is).
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last) {
    const QChar c = text.at(first);
    const bool pair = c.isHighSurrogate() && first + 1 < last && text.at(first + 1).isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(first + 1)) : c.unicode();
    if (!isMember(code, set)) {
      break;
    }
    first += pair ? 2 : 1;
  }
  while (last > first) {
    const QChar c = text.at(last - 1);
    const bool pair = c.isLowSurrogate() && last - 2 >= first && text.at(last - 2).isHighSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(text.at(last - 2), c) : c.unicode();
    if (!isMember(code, set)) {
      break;
    }
    last -= pair ? 2 : 1;
  }
  return first == 0 && last == text.size() ? text : text.mid(first, last - first);
}

QString StringUtils::replaceCaseInsensitive(const QString& text, const QString& target, const QString& replacement,
                                            qsizetype* count) {
  if (count != nullptr) {
    *count = 0;
  }
  if (target.isEmpty()) {
    return text;
  }
  const auto regex = Regex::compile(target, Regex::kCaseInsensitive | Regex::kIgnoreMetacharacters);
  if (!regex) {
    return text;
  }
  return regex->replaceAll(text, Regex::escapedTemplate(replacement), count);
}

QString StringUtils::lowercase(const QString& text) {
  icu::UnicodeString converted = icutext::copy(text);
  converted.toLower(icu::Locale::getRoot());
  return icutext::toQString(converted);
}

}  // namespace fnd
