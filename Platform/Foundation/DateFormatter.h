#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/TimeZone.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace fnd {

// Formats and parses dates with a pattern ("yyyy-MM-dd", "yyyy年M月d日 aH:mm", "ccc") in a locale and a time zone,
// on the Gregorian calendar, by ICU's pattern rules. A new formatter takes the current locale and zone.
// Parsing is strict: the whole text must match the pattern and hold a real date. A text without a time of day
// stands for the first instant of its day, also on a day whose midnight the zone skipped.
class DateFormatter final {
 public:
  DateFormatter();
  explicit DateFormatter(QString format);
  ~DateFormatter();
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  [[nodiscard]] QString dateFormat() const;
  void setDateFormat(const QString& format);
  [[nodiscard]] Locale locale() const;
  void setLocale(const Locale& locale);
  [[nodiscard]] TimeZone timeZone() const;
  void setTimeZone(const TimeZone& zone);

  [[nodiscard]] QString stringFromDate(const Date& date) const;
  [[nodiscard]] std::optional<Date> dateFromString(const QString& text) const;

 private:
  mutable std::mutex mutex_;
  QString format_;
  Locale locale_;
  TimeZone zone_;
};

}  // namespace fnd
