#pragma once

// Bridges between Qt's UTF-16 text and ICU's; both use UTF-16 code units, so indexes carry over unchanged.

#include <QString>

#include <unicode/unistr.h>

namespace fnd::icutext {

// A read-only ICU view of the text; the QString must outlive it and must not change meanwhile.
[[nodiscard]] inline icu::UnicodeString alias(const QString& text) {
  return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

[[nodiscard]] inline icu::UnicodeString copy(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

[[nodiscard]] inline QString toQString(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace fnd::icutext
