#pragma once

#include "Platform/UI/Geometry/EdgeInsets.h"
#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Geometry/Size.h"

#include <QRectF>

namespace ui {

// An origin and a size in points. A negative size is allowed; the min/max getters standardise it.
struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
  constexpr Rect(const Point& o, const Size& s) : origin(o), size(s) {}

  [[nodiscard]] double minX() const;
  [[nodiscard]] double minY() const;
  [[nodiscard]] double maxX() const;
  [[nodiscard]] double maxY() const;
  [[nodiscard]] double midX() const { return origin.x + size.width / 2; }
  [[nodiscard]] double midY() const { return origin.y + size.height / 2; }
  [[nodiscard]] double width() const { return size.width < 0 ? -size.width : size.width; }
  [[nodiscard]] double height() const { return size.height < 0 ? -size.height : size.height; }
  [[nodiscard]] Point center() const { return {midX(), midY()}; }

  [[nodiscard]] Rect standardized() const;
  [[nodiscard]] bool isEmpty() const { return size.width == 0 || size.height == 0; }
  // Half-open on the far edges, so adjacent rectangles never both contain a point.
  [[nodiscard]] bool contains(const Point& p) const;
  [[nodiscard]] bool contains(const Rect& r) const;
  [[nodiscard]] bool intersects(const Rect& r) const;
  // An empty rectangle at the origin of the null rectangle when they do not meet.
  [[nodiscard]] Rect intersection(const Rect& r) const;
  [[nodiscard]] Rect united(const Rect& r) const;
  [[nodiscard]] Rect insetBy(double dx, double dy) const;
  [[nodiscard]] Rect inset(const EdgeInsets& insets) const;
  [[nodiscard]] Rect offsetBy(double dx, double dy) const;
  // Smallest rectangle with whole-number edges that holds this one.
  [[nodiscard]] Rect integral() const;

  [[nodiscard]] QRectF toQt() const { return {origin.x, origin.y, size.width, size.height}; }
  [[nodiscard]] static Rect fromQt(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ui
