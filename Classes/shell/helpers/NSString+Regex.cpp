#include "Classes/shell/helpers/NSString+Regex.h"

#include "Platform/Foundation/Regex.h"

namespace NSString_Regex {

fnd::Range rangeOfRegex(const QString& self, const QString& pattern) {
  return rangeOfRegex(self, pattern, fnd::Range{0, self.size()});
}

fnd::Range rangeOfRegex(const QString& self, const QString& pattern, fnd::Range range) {
  const auto regex = fnd::Regex::compile(pattern, fnd::Regex::kCaseInsensitive);
  if (!regex) {
    return fnd::Range::notFound();
  }
  const auto match = regex->firstMatch(self, range);
  return match ? match->range : fnd::Range::notFound();
}

QString translateOccurrencesOfRegex(const QString& self, const QString& pattern, const QString& templ) {
  const auto regex = fnd::Regex::compile(pattern, fnd::Regex::kCaseInsensitive);
  return regex ? regex->replaceAll(self, templ) : self;
}

}  // namespace NSString_Regex

namespace NSMutableString_Regex {

qsizetype replaceOccurrencesOfRegex(QString& self, const QString& pattern, const QString& templ) {
  const auto regex = fnd::Regex::compile(pattern, fnd::Regex::kCaseInsensitive);
  if (!regex) {
    return 0;
  }
  qsizetype count = 0;
  QString replaced = regex->replaceAll(self, templ, &count);
  if (count > 0) {
    self = std::move(replaced);
  }
  return count;
}

}  // namespace NSMutableString_Regex
