#pragma once

#include "Platform/Foundation/Range.h"

#include <QString>

#include <vector>

namespace fnd {

// Text operations the phone platform does with Unicode rules (through ICU): user-perceived characters,
// trimming by character class, case-insensitive replacement and lower-casing.
class StringUtils final {
 public:
  enum class CharacterSet {
    // Unicode space separators and the tab.
    kWhitespace,
    // The above and line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
    kWhitespaceAndNewline,
  };

  // The ranges of the grapheme clusters in order (an emoji with modifiers or a flag is one).
  [[nodiscard]] static std::vector<Range> graphemeClusters(const QString& text);
  [[nodiscard]] static qsizetype graphemeCount(const QString& text);

  [[nodiscard]] static bool isMember(char32_t codePoint, CharacterSet set);
  [[nodiscard]] static QString trimmed(const QString& text, CharacterSet set);

  // Every occurrence of `target`, compared without case, replaced by `replacement` taken literally.
  [[nodiscard]] static QString replaceCaseInsensitive(const QString& text, const QString& target,
                                                      const QString& replacement, qsizetype* count = nullptr);
  // Lower case by the root locale's full mappings.
  [[nodiscard]] static QString lowercase(const QString& text);
};

}  // namespace fnd
