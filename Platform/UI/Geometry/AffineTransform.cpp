/*
 * Builds, combines and applies 2-D affine maps. The translate, scale and rotate steps all go
 * through concat, with the new step on the left so that it acts first. Points use the whole map
 * and sizes leave out the translation, while rectangles are mapped corner by corner and then
 * boxed.
 */
#include "Platform/UI/Geometry/AffineTransform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui {

namespace {
// Rotations by multiples of π/2 should give exact 0 and ±1, so frames of turned views stay whole.
double snap(double v) {
  // For instance cos(π/2) computes as about 6e-17 and becomes 0 here.
  constexpr double eps = 1e-12;
  if (std::abs(v) < eps) {
    return 0;
  }
  if (std::abs(v - 1) < eps) {
    return 1;
  }
  if (std::abs(v + 1) < eps) {
    return -1;
  }
  return v;
}
}  // namespace

AffineTransform AffineTransform::makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
AffineTransform AffineTransform::makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
AffineTransform AffineTransform::makeRotation(double radians) {
  const double cs = snap(std::cos(radians));
  const double sn = snap(std::sin(radians));
  return {cs, sn, -sn, cs, 0, 0};
}

// Because the new step runs first, the existing map acts on it too: translating a 2x scale by (3,
// 0) moves the result by 6.
AffineTransform AffineTransform::translate(double x, double y) const { return makeTranslation(x, y).concat(*this); }
AffineTransform AffineTransform::scale(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
AffineTransform AffineTransform::rotate(double radians) const { return makeRotation(radians).concat(*this); }

AffineTransform AffineTransform::concat(const AffineTransform& n) const {
  // Points are row vectors, so this is the matrix product this × n; the old translation also
  // passes through n's linear part before n's own is added.
  return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
          c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

bool AffineTransform::isInvertible() const { return a * d - b * c != 0; }

AffineTransform AffineTransform::inverted() const {
  const double det = a * d - b * c;
  if (det == 0) {
    return *this;
  }
  const double ia = d / det;
  const double ib = -b / det;
  const double ic = -c / det;
  const double id = a / det;
  // The new translation is the old one sent through the inverted linear part and negated, so
  // applying both maps returns a point to its start.
  return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

bool AffineTransform::isIdentity() const { return *this == identity(); }

Point AffineTransform::apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

Size AffineTransform::apply(const Size& s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

Rect AffineTransform::apply(const Rect& r) const {
  // Identity hands back the rectangle untouched, even with a negative size; the other path gives a
  // non-negative size.
  if (isIdentity()) {
    return r;
  }
  const Rect s = r.standardized();
  const std::array<Point, 4> corners{apply(Point{s.minX(), s.minY()}), apply(Point{s.maxX(), s.minY()}),
                                     apply(Point{s.minX(), s.maxY()}), apply(Point{s.maxX(), s.maxY()})};
  double x0 = corners[0].x;
  double y0 = corners[0].y;
  double x1 = x0;
  double y1 = y0;
  // All four corners are needed, since a rotation can make any of them the outermost.
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ui
