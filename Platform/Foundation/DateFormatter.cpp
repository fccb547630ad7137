#include "Platform/Foundation/DateFormatter.h"

#include "Platform/Foundation/IcuCache.h"
#include "Platform/Foundation/IcuText.h"

#include <QHash>

#include <unicode/smpdtfmt.h>

namespace fnd {

DateFormatter::DateFormatter() : DateFormatter(QString()) {}

DateFormatter::DateFormatter(QString format)
    : format_(std::move(format)), locale_(Locale::current()), zone_(TimeZone::current()) {
  rekeyLocked();
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::dateFormat() const {
  std::lock_guard lock(mutex_);
  return format_;
}

void DateFormatter::setDateFormat(const QString& format) {
  std::lock_guard lock(mutex_);
  format_ = format;
  rekeyLocked();
}

Locale DateFormatter::locale() const {
  std::lock_guard lock(mutex_);
  return locale_;
}

void DateFormatter::setLocale(const Locale& locale) {
  std::lock_guard lock(mutex_);
  locale_ = locale;
  rekeyLocked();
}

TimeZone DateFormatter::timeZone() const {
  std::lock_guard lock(mutex_);
  return zone_;
}

void DateFormatter::setTimeZone(const TimeZone& zone) {
  std::lock_guard lock(mutex_);
  zone_ = zone;
  rekeyLocked();
}

void DateFormatter::rekeyLocked() {
  key_ = zone_.identifier() + QLatin1Char('|') + locale_.identifier() + QLatin1Char('|') + format_;
}

icu::SimpleDateFormat* DateFormatter::formatLocked() const {
  // Few patterns are in use; the bound only guards against a caller that invents them.
  constexpr qsizetype kLimit = 64;
  thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
  if (auto it = formats.constFind(key_); it != formats.constEnd()) {
    return it.value().get();
  }
  std::shared_ptr<icu::SimpleDateFormat> made = icucache::dateFormat(format_, locale_.identifier(), zone_.identifier());
  if (!made) {
    return nullptr;
  }
  if (formats.size() >= kLimit) {
    formats.clear();
  }
  formats.insert(key_, made);
  return made.get();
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
