#pragma once

namespace ui {

// Distances inwards from each edge of a rectangle; negative values grow it.
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  constexpr EdgeInsets() = default;
  constexpr EdgeInsets(double t, double l, double b, double r) : top(t), left(l), bottom(b), right(r) {}

  [[nodiscard]] constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }

  friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

}  // namespace ui
