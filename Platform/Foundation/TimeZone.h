#pragma once

#include "Platform/Foundation/Date.h"

#include <QString>

#include <optional>
#include <utility>

namespace fnd {

// A time zone by its identifier ("Asia/Shanghai", "UTC", "America/New_York", "GMT+08:00"), backed by ICU's
// zone data so results never depend on the machine's own zone files.
class TimeZone final {
 public:
  // The zone with that identifier, or nothing when ICU does not know it.
  [[nodiscard]] static std::optional<TimeZone> named(const QString& identifier);
  [[nodiscard]] static TimeZone utc();

  // The process's current zone: the host's at start; tests set their own.
  [[nodiscard]] static TimeZone current();
  static void setCurrent(const TimeZone& zone);
  // Returns false and changes nothing when the identifier is unknown.
  static bool setCurrent(const QString& identifier);

  [[nodiscard]] const QString& identifier() const { return identifier_; }
  // Seconds east of UTC at the given instant (daylight saving included).
  [[nodiscard]] int secondsFromGMT(const Date& date) const;
  [[nodiscard]] int secondsFromGMT() const;

  bool operator==(const TimeZone&) const = default;

 private:
  explicit TimeZone(QString identifier) : identifier_(std::move(identifier)) {}
  QString identifier_;
};

}  // namespace fnd
