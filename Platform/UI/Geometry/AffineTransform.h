#pragma once

#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Geometry/Size.h"

#include <QTransform>

namespace ui {

// A 2-D affine map x' = a·x + c·y + tx, y' = b·x + d·y + ty. With y pointing down a positive rotation
// turns clockwise on screen, as the phone's does.
struct AffineTransform {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  [[nodiscard]] static constexpr AffineTransform identity() { return {}; }
  [[nodiscard]] static AffineTransform makeTranslation(double x, double y);
  [[nodiscard]] static AffineTransform makeScale(double sx, double sy);
  [[nodiscard]] static AffineTransform makeRotation(double radians);

  // Each of these first applies the new step, then this transform.
  [[nodiscard]] AffineTransform translate(double x, double y) const;
  [[nodiscard]] AffineTransform scale(double sx, double sy) const;
  [[nodiscard]] AffineTransform rotate(double radians) const;
  // This transform followed by `next`.
  [[nodiscard]] AffineTransform concat(const AffineTransform& next) const;
  // Returns itself unchanged when it cannot be inverted.
  [[nodiscard]] AffineTransform inverted() const;
  [[nodiscard]] bool isInvertible() const;
  [[nodiscard]] bool isIdentity() const;

  [[nodiscard]] Point apply(const Point& p) const;
  // Sizes see only the linear part.
  [[nodiscard]] Size apply(const Size& s) const;
  // The bounding box of the mapped corners.
  [[nodiscard]] Rect apply(const Rect& r) const;

  [[nodiscard]] QTransform toQt() const { return {a, b, c, d, tx, ty}; }
  [[nodiscard]] static AffineTransform fromQt(const QTransform& t) {
    return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  }

  friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace ui
