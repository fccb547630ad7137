#pragma once

#include "Platform/Foundation/Range.h"

#include <QString>

// Case-insensitive regular expressions over a text, with UTF-16 ranges.
namespace NSString_Regex {

// The first match in the whole text; not found (location fnd::kNotFound, length 0) when there is none or the
// pattern is invalid.
[[nodiscard]] fnd::Range rangeOfRegex(const QString& self, const QString& pattern);
// The first match inside the range; a range reaching outside the text finds nothing.
[[nodiscard]] fnd::Range rangeOfRegex(const QString& self, const QString& pattern, fnd::Range range);
// A new text with every match replaced by the template ("$1" is the first group, "" when it took no part).
// An invalid pattern leaves the text as it is.
[[nodiscard]] QString translateOccurrencesOfRegex(const QString& self, const QString& pattern, const QString& templ);

}  // namespace NSString_Regex

namespace NSMutableString_Regex {

// The same replacement in place; returns how many matches were replaced (0 for an invalid pattern).
qsizetype replaceOccurrencesOfRegex(QString& self, const QString& pattern, const QString& templ);

}  // namespace NSMutableString_Regex
