/*
 * Answers questions about rectangles and derives new ones. Tests, unions, intersections and
 * rounding work from the min and max edges, so a rectangle with a negative size behaves like its
 * standardised form. In contrast, inset and offsetBy adjust the stored origin and size directly
 * and keep the sign convention they were given.
 */
#include "Platform/UI/Geometry/Rect.h"

#include <algorithm>
#include <cmath>

namespace ui {

// An origin of 20 with width -10 spans 10 to 20, so minX is 10 and maxX is 20.
double Rect::minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
double Rect::minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
double Rect::maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
double Rect::maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }

Rect Rect::standardized() const { return {minX(), minY(), width(), height()}; }

bool Rect::contains(const Point& p) const {
  return !isEmpty() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& r) const {
  // Far edges are inclusive here, unlike for points, so a non-empty rectangle contains itself.
  return !isEmpty() && r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect& r) const { return !intersection(r).isEmpty(); }

Rect Rect::intersection(const Rect& r) const {
  const double x0 = std::max(minX(), r.minX());
  const double y0 = std::max(minY(), r.minY());
  const double x1 = std::min(maxX(), r.maxX());
  const double y1 = std::min(maxY(), r.maxY());
  // Rectangles that merely share an edge count as not meeting.
  if (x1 <= x0 || y1 <= y0) {
    return {};
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::united(const Rect& r) const {
  // An empty rectangle adds nothing, not even its position, so a union can be gathered starting
  // from a default Rect.
  if (isEmpty()) {
    return r.standardized();
  }
  if (r.isEmpty()) {
    return standardized();
  }
  const double x0 = std::min(minX(), r.minX());
  const double y0 = std::min(minY(), r.minY());
  return {x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0};
}

Rect Rect::insetBy(double dx, double dy) const {
  const Rect s = standardized();
  return {s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
}

Rect Rect::inset(const EdgeInsets& e) const {
  return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right, size.height - e.top - e.bottom};
}

Rect Rect::offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }

Rect Rect::integral() const {
  if (isEmpty()) {
    return standardized();
  }
  // Edges are rounded outwards, not the size: x 0.5 with width 1 covers 0 to 2, so the width
  // becomes 2.
  const double x0 = std::floor(minX());
  const double y0 = std::floor(minY());
  return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

}  // namespace ui
