#pragma once

namespace ui {

// A nudge of drawn content from where it would otherwise sit, in points (positive: right and down).
struct Offset {
  double horizontal = 0;
  double vertical = 0;

  constexpr Offset() = default;
  constexpr Offset(double h, double v) : horizontal(h), vertical(v) {}

  friend constexpr bool operator==(const Offset&, const Offset&) = default;
};

}  // namespace ui
