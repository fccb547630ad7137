#pragma once

#include <QtGlobal>

#include <limits>

namespace fnd {

// "Not found" location of a range, the phone platform's largest signed integer.
inline constexpr qsizetype kNotFound = std::numeric_limits<qsizetype>::max();

// A span of UTF-16 units in a text: where it starts and how many units it covers.
struct Range final {
  qsizetype location = 0;
  qsizetype length = 0;

  [[nodiscard]] static constexpr Range notFound() { return Range{kNotFound, 0}; }
  [[nodiscard]] constexpr bool found() const { return location != kNotFound; }
  [[nodiscard]] constexpr qsizetype end() const { return location + length; }

  constexpr bool operator==(const Range&) const = default;
};

}  // namespace fnd
