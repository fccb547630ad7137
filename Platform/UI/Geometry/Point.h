#pragma once

#include <QPointF>

namespace ui {

// A position in points (y grows downwards, as on the phone).
struct Point {
  double x = 0;
  double y = 0;

  constexpr Point() = default;
  constexpr Point(double px, double py) : x(px), y(py) {}

  [[nodiscard]] QPointF toQt() const { return {x, y}; }
  [[nodiscard]] static Point fromQt(const QPointF& p) { return {p.x(), p.y()}; }

  friend constexpr bool operator==(const Point&, const Point&) = default;
  friend constexpr Point operator+(const Point& l, const Point& r) { return {l.x + r.x, l.y + r.y}; }
  friend constexpr Point operator-(const Point& l, const Point& r) { return {l.x - r.x, l.y - r.y}; }
};

}  // namespace ui
