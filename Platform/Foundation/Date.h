#pragma once

#include <compare>

namespace fnd {

// A point in time as seconds since 1970-01-01 00:00 UTC, like the phone platform's date object.
// Calendar questions (day, month, zone) are answered by the calendar helpers, not here.
class Date final {
 public:
  constexpr Date() = default;
  constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}

  [[nodiscard]] static Date now();
  [[nodiscard]] static constexpr Date dateWithTimeIntervalSince1970(double s) { return Date(s); }

  [[nodiscard]] constexpr double timeIntervalSince1970() const { return seconds_; }
  [[nodiscard]] constexpr double timeIntervalSinceDate(const Date& other) const { return seconds_ - other.seconds_; }
  [[nodiscard]] double timeIntervalSinceNow() const;
  [[nodiscard]] constexpr Date dateByAddingTimeInterval(double s) const { return Date(seconds_ + s); }

  constexpr auto operator<=>(const Date&) const = default;

 private:
  double seconds_ = 0;
};

}  // namespace fnd
