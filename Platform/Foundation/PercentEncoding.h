#pragma once

#include <QString>

#include <optional>

namespace fnd {

// Percent escapes over UTF-8. Letters, digits and "-._~" are never escaped; the other characters that are
// legal in a URL ("!*'();:@&=+$,/?#[]") stay as they are unless the caller reserves them; everything else
// (space, "%", non-ASCII, controls, ...) is always escaped. Escapes use upper-case hex ("%2B").
class PercentEncoding final {
 public:
  // The reserved set of the shell's escaping helper: every URL-legal punctuation character.
  static constexpr const char* kReservedAll = "!*'();:@&=+$,/?%#[]";

  [[nodiscard]] static QString encode(const QString& text, const QString& reserved = QString());
  // Empty when an escape is not "%" and two hex digits, or when the decoded bytes are not UTF-8.
  [[nodiscard]] static std::optional<QString> decode(const QString& text);
};

}  // namespace fnd
