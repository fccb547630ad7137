/*
 * Builds shapes on a QPainterPath and paints them through the current drawing context. The
 * factories and add methods extend path_; the two static arc helpers extend whichever path they
 * are given, and the tangent arc works out a centre and angles before handing over to appendArc.
 * Filling and stroking change the context only between a save and a restore, while addClip leaves
 * its clip in place. With no current context, all three do nothing.
 */
#include "Platform/UI/Drawing/BezierPath.h"

#include "Platform/UI/Drawing/DrawingContext.h"

#include <cmath>
#include <numbers>

namespace ui {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDegPerRad = 180.0 / std::numbers::pi;
}  // namespace

BezierPath BezierPath::bezierPathWithRect(const Rect& rect) {
  BezierPath p;
  p.path_.addRect(rect.standardized().toQt());
  return p;
}

BezierPath BezierPath::bezierPathWithOvalInRect(const Rect& rect) {
  BezierPath p;
  p.path_.addEllipse(rect.standardized().toQt());
  return p;
}

BezierPath BezierPath::bezierPathWithRoundedRect(const Rect& rect, double cornerRadius) {
  return bezierPathWithRoundedRect(rect, AllCorners, {cornerRadius, cornerRadius});
}

BezierPath BezierPath::bezierPathWithRoundedRect(const Rect& rect, unsigned corners, const Size& radii) {
  BezierPath p;
  const Rect r = rect.standardized();
  // Corners never overlap: a radius is at most half the shorter side.
  const double rad = std::max(0.0, std::min({radii.width, r.width() / 2, r.height() / 2}));
  // A 100 by 20 rect asked for radius 16 gets 10. A corner left out of the mask gets 0, so its arc
  // is skipped and the two edges meet in a square corner.
  const auto radiusFor = [&](unsigned corner) { return (corners & corner) != 0 ? rad : 0.0; };
  const double tl = radiusFor(TopLeft);
  const double tr = radiusFor(TopRight);
  const double bl = radiusFor(BottomLeft);
  const double br = radiusFor(BottomRight);
  QPainterPath& q = p.path_;
  // The outline runs clockwise on screen from the left end of the top edge. Each arcTo takes the
  // box of the full corner circle; in Qt's angles 90 is the top, 0 the right, and a sweep of -90
  // is a clockwise quarter turn.
  q.moveTo(r.minX() + tl, r.minY());
  q.lineTo(r.maxX() - tr, r.minY());
  if (tr > 0) {
    q.arcTo(r.maxX() - 2 * tr, r.minY(), 2 * tr, 2 * tr, 90, -90);
  }
  q.lineTo(r.maxX(), r.maxY() - br);
  if (br > 0) {
    q.arcTo(r.maxX() - 2 * br, r.maxY() - 2 * br, 2 * br, 2 * br, 0, -90);
  }
  q.lineTo(r.minX() + bl, r.maxY());
  if (bl > 0) {
    q.arcTo(r.minX(), r.maxY() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  }
  q.lineTo(r.minX(), r.minY() + tl);
  if (tl > 0) {
    q.arcTo(r.minX(), r.minY(), 2 * tl, 2 * tl, 180, -90);
  }
  q.closeSubpath();
  return p;
}

BezierPath BezierPath::bezierPathWithArcCenter(const Point& center, double radius, double startAngle, double endAngle,
                                               bool clockwise) {
  BezierPath p;
  p.addArcWithCenter(center, radius, startAngle, endAngle, clockwise);
  return p;
}

void BezierPath::moveToPoint(const Point& p) { path_.moveTo(p.toQt()); }
void BezierPath::addLineToPoint(const Point& p) { path_.lineTo(p.toQt()); }
void BezierPath::addCurveToPoint(const Point& end, const Point& c1, const Point& c2) {
  // Qt wants the control points first and the end point last, the reverse of this method's order.
  path_.cubicTo(c1.toQt(), c2.toQt(), end.toQt());
}
void BezierPath::addQuadCurveToPoint(const Point& end, const Point& c) { path_.quadTo(c.toQt(), end.toQt()); }

void BezierPath::appendArc(QPainterPath& path, const Point& center, double radius, double startAngle, double endAngle,
                           bool clockwise) {
  double sweep = 0;
  const double delta = endAngle - startAngle;
  // A full turn or more is drawn as exactly one turn; the fmod below would reduce 2π to no arc at
  // all.
  if (std::abs(delta) >= kTwoPi) {
    sweep = clockwise ? kTwoPi : -kTwoPi;
  } else {
    // Brings the difference into 0 to 2π, then picks the way round. From 0 to -π/2, d is 3π/2:
    // clockwise sweeps 3π/2, counter-clockwise sweeps -π/2. Equal angles sweep nothing either way.
    double d = std::fmod(delta, kTwoPi);
    if (d < 0) {
      d += kTwoPi;
    }
    sweep = clockwise ? d : (d == 0 ? 0 : d - kTwoPi);
  }
  const QRectF box(center.x - radius, center.y - radius, 2 * radius, 2 * radius);
  const QPointF start(center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle));
  // Without this, arcTo on an empty path would first draw a line from the origin. On a path with
  // points, that joining line from the current point is kept.
  if (path.elementCount() == 0) {
    path.moveTo(start);
  }
  // Qt counts degrees counter-clockwise on screen; our angles grow clockwise on screen.
  path.arcTo(box, -startAngle * kDegPerRad, -sweep * kDegPerRad);
}

void BezierPath::appendTangentArc(QPainterPath& path, const Point& p1, const Point& p2, double radius) {
  // On an empty path p1 serves as the current point too, so l1 is 0 and the method ends in the
  // fallback below without an arc.
  const QPointF p0q = path.elementCount() == 0 ? p1.toQt() : path.currentPosition();
  if (path.elementCount() == 0) {
    path.moveTo(p0q);
  }
  const Point p0 = Point::fromQt(p0q);
  const double v1x = p0.x - p1.x;
  const double v1y = p0.y - p1.y;
  const double v2x = p2.x - p1.x;
  const double v2y = p2.y - p1.y;
  const double l1 = std::hypot(v1x, v1y);
  const double l2 = std::hypot(v2x, v2y);
  const double cross = v1x * v2y - v1y * v2x;
  // No arc fits if the radius is not positive, two points coincide or all three lie on one line,
  // so the path just goes to p1. Leaving here also keeps zero lengths out of the divisions below.
  if (radius <= 0 || l1 == 0 || l2 == 0 || std::abs(cross) < 1e-12) {
    path.lineTo(p1.toQt());
    return;
  }
  // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
  const double cosTheta = std::clamp((v1x * v2x + v1y * v2y) / (l1 * l2), -1.0, 1.0);
  const double theta = std::acos(cosTheta);  // angle at p1 between the two lines
  // The distance from p1 to both tangent points. At a right angle it equals the radius; at 60
  // degrees it is about 1.73 times the radius. It is not limited to the lines' lengths, so a large
  // radius can put a tangent point beyond p0 or p2.
  const double t = radius / std::tan(theta / 2);
  const Point t1{p1.x + v1x / l1 * t, p1.y + v1y / l1 * t};
  const Point t2{p1.x + v2x / l2 * t, p1.y + v2y / l2 * t};
  // The centre lies on the bisector at radius / sin(θ/2) from the corner.
  const double bx = v1x / l1 + v2x / l2;
  const double by = v1y / l1 + v2y / l2;
  const double bl = std::hypot(bx, by);
  const double dist = radius / std::sin(theta / 2);
  const Point c{p1.x + bx / bl * dist, p1.y + by / bl * dist};
  path.lineTo(t1.toQt());
  // Going from (0,0) by the corner (100,0) towards (100,100) with radius 10, the tangent points
  // are (90,0) and (100,10) and the centre is (90,10), so the arc runs clockwise from -90 to 0
  // degrees.
  const double a1 = std::atan2(t1.y - c.y, t1.x - c.x);
  const double a2 = std::atan2(t2.y - c.y, t2.x - c.x);
  // Turning from p0→p1 to p1→p2 is clockwise on screen when the cross product of the travel directions is > 0.
  const bool clockwise = ((p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x)) > 0;
  appendArc(path, c, radius, a1, a2, clockwise);
}

void BezierPath::addArcWithCenter(const Point& center, double radius, double startAngle, double endAngle,
                                  bool clockwise) {
  appendArc(path_, center, radius, startAngle, endAngle, clockwise);
}

void BezierPath::addArcToPoint(const Point& p1, const Point& p2, double radius) {
  appendTangentArc(path_, p1, p2, radius);
}

void BezierPath::closePath() { path_.closeSubpath(); }

// Only the geometry is taken over; this path keeps its own line width, caps, joins and dashes.
void BezierPath::appendPath(const BezierPath& other) { path_.addPath(other.path_); }

void BezierPath::applyTransform(const AffineTransform& t) { path_ = t.toQt().map(path_); }

bool BezierPath::containsPoint(const Point& p) const { return path_.contains(p.toQt()); }

void BezierPath::setLineDash(const std::vector<double>& pattern, double phase) {
  dash_ = pattern;
  dashPhase_ = phase;
}

void BezierPath::setUsesEvenOddFillRule(bool on) {
  evenOdd_ = on;
  path_.setFillRule(on ? Qt::OddEvenFill : Qt::WindingFill);
}

void BezierPath::fill() const { fillWithBlendMode(BlendMode::Normal, 1.0); }

void BezierPath::fillWithBlendMode(BlendMode mode, double alpha) const {
  DrawingContext* ctx = DrawingContext::current();
  if (ctx == nullptr) {
    return;
  }
  ctx->saveGState();
  ctx->setBlendMode(mode);
  // The alpha is multiplied into the context's own: at a context alpha of 0.5, a call with 0.4
  // paints at 0.2.
  ctx->setAlpha(ctx->alpha() * alpha);
  ctx->fillQtPath(path_);
  ctx->restoreGState();
}

void BezierPath::stroke() const { strokeWithBlendMode(BlendMode::Normal, 1.0); }

void BezierPath::strokeWithBlendMode(BlendMode mode, double alpha) const {
  DrawingContext* ctx = DrawingContext::current();
  if (ctx == nullptr) {
    return;
  }
  ctx->saveGState();
  ctx->setBlendMode(mode);
  ctx->setAlpha(ctx->alpha() * alpha);
  // The path's own stroke settings replace the context's for this one stroke, and the restore
  // brings the context's back.
  ctx->setLineWidth(lineWidth_);
  ctx->setLineCap(cap_);
  ctx->setLineJoin(join_);
  ctx->setMiterLimit(miterLimit_);
  ctx->setLineDash(dashPhase_, dash_);
  ctx->strokeQtPath(path_);
  ctx->restoreGState();
}

void BezierPath::addClip() const {
  if (DrawingContext* ctx = DrawingContext::current()) {
    // No save and restore here, as the clip has to outlast the call. A caller who wants it lifted
    // again must bracket the call with saveGState and restoreGState.
    ctx->clipToQtPath(path_);
  }
}

}  // namespace ui
