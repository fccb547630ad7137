#include "Platform/Foundation/DateFormatter.h"

#include "Platform/Foundation/IcuCache.h"
#include "Platform/Foundation/IcuText.h"

#include <vector>

#include <unicode/smpdtfmt.h>

namespace fnd {

DateFormatter::DateFormatter() : DateFormatter(QString()) {}

DateFormatter::DateFormatter(QString format)
    : format_(std::move(format)), locale_(Locale::current()), zone_(TimeZone::current()) {}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::dateFormat() const {
  std::lock_guard lock(mutex_);
  return format_;
}

void DateFormatter::setDateFormat(const QString& format) {
  std::lock_guard lock(mutex_);
  format_ = format;
}

Locale DateFormatter::locale() const {
  std::lock_guard lock(mutex_);
  return locale_;
}

void DateFormatter::setLocale(const Locale& locale) {
  std::lock_guard lock(mutex_);
  locale_ = locale;
}

TimeZone DateFormatter::timeZone() const {
  std::lock_guard lock(mutex_);
  return zone_;
}

void DateFormatter::setTimeZone(const TimeZone& zone) {
  std::lock_guard lock(mutex_);
  zone_ = zone;
}

icu::SimpleDateFormat* DateFormatter::formatLocked() const {
  struct Kept {
    QString format;
    QString locale;
    QString zone;
    std::unique_ptr<icu::SimpleDateFormat> icu;
  };
  // Few patterns are in use; the bound only guards against a caller that invents them. Formatters are made and
  // dropped for every card, so the look-up compares the three texts instead of building a key to hash.
  constexpr std::size_t kLimit = 64;
  thread_local std::vector<Kept> formats;
  for (const Kept& k : formats) {
    if (k.format == format_ && k.locale == locale_.identifier() && k.zone == zone_.identifier()) {
      return k.icu.get();
    }
  }
  std::unique_ptr<icu::SimpleDateFormat> made = icucache::dateFormat(format_, locale_.identifier(), zone_.identifier());
  if (!made) {
    return nullptr;
  }
  if (formats.size() >= kLimit) {
    formats.clear();
  }
  formats.push_back(Kept{format_, locale_.identifier(), zone_.identifier(), std::move(made)});
  return formats.back().icu.get();
}

QString DateFormatter::stringFromDate(const Date& date) const {
  std::lock_guard lock(mutex_);
  icu::SimpleDateFormat* format = formatLocked();
  if (format == nullptr) {
    return QString();
  }
  icu::UnicodeString out;
  format->format(date.timeIntervalSince1970() * 1000.0, out);
  return icutext::toQString(out);
}

std::optional<Date> DateFormatter::dateFromString(const QString& text) const {
  std::lock_guard lock(mutex_);
  icu::SimpleDateFormat* format = formatLocked();
  if (format == nullptr || text.isEmpty()) {
    return std::nullopt;
  }
  const icu::UnicodeString input = icutext::copy(text);
  icu::ParsePosition position(0);
  const UDate millis = format->parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
    return std::nullopt;
  }
  return Date(millis / 1000.0);
}

}  // namespace fnd
