#pragma once

#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Drawing/BlendMode.h"
#include "Platform/UI/Drawing/LineStyle.h"
#include "Platform/UI/Geometry/Rect.h"

#include <QPainterPath>

#include <vector>

namespace ui {

// A path with its own stroke settings; fill, stroke and clip act on the current drawing context.
class BezierPath final {
 public:
  enum RectCorner : unsigned {
    TopLeft = 1u << 0,
    TopRight = 1u << 1,
    BottomLeft = 1u << 2,
    BottomRight = 1u << 3,
    AllCorners = 0xFu,
  };

  BezierPath() = default;
  [[nodiscard]] static BezierPath bezierPathWithRect(const Rect& rect);
  [[nodiscard]] static BezierPath bezierPathWithOvalInRect(const Rect& rect);
  [[nodiscard]] static BezierPath bezierPathWithRoundedRect(const Rect& rect, double cornerRadius);
  [[nodiscard]] static BezierPath bezierPathWithRoundedRect(const Rect& rect, unsigned corners, const Size& radii);
  [[nodiscard]] static BezierPath bezierPathWithArcCenter(const Point& center, double radius, double startAngle,
                                                          double endAngle, bool clockwise);

  void moveToPoint(const Point& p);
  void addLineToPoint(const Point& p);
  void addCurveToPoint(const Point& end, const Point& control1, const Point& control2);
  void addQuadCurveToPoint(const Point& end, const Point& control);
  // Angles in radians from the +x axis; "clockwise" is the direction of growing angles on screen.
  void addArcWithCenter(const Point& center, double radius, double startAngle, double endAngle, bool clockwise);
  // An arc of `radius` tangent to the lines current point → p1 and p1 → p2.
  void addArcToPoint(const Point& p1, const Point& p2, double radius);
  void closePath();
  void appendPath(const BezierPath& other);
  void removeAllPoints() { path_ = QPainterPath(); }
  void applyTransform(const AffineTransform& t);

  [[nodiscard]] bool isEmpty() const { return path_.elementCount() == 0; }
  [[nodiscard]] Rect bounds() const { return Rect::fromQt(path_.controlPointRect()); }
  [[nodiscard]] Point currentPoint() const { return Point::fromQt(path_.currentPosition()); }
  [[nodiscard]] bool containsPoint(const Point& p) const;

  [[nodiscard]] double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  [[nodiscard]] LineCap lineCapStyle() const { return cap_; }
  void setLineCapStyle(LineCap cap) { cap_ = cap; }
  [[nodiscard]] LineJoin lineJoinStyle() const { return join_; }
  void setLineJoinStyle(LineJoin join) { join_ = join; }
  [[nodiscard]] double miterLimit() const { return miterLimit_; }
  void setMiterLimit(double limit) { miterLimit_ = limit; }
  void setLineDash(const std::vector<double>& pattern, double phase);
  [[nodiscard]] const std::vector<double>& lineDash() const { return dash_; }
  [[nodiscard]] double lineDashPhase() const { return dashPhase_; }
  [[nodiscard]] bool usesEvenOddFillRule() const { return evenOdd_; }
  void setUsesEvenOddFillRule(bool on);

  // With the current context's fill or stroke colour.
  void fill() const;
  void fillWithBlendMode(BlendMode mode, double alpha) const;
  void stroke() const;
  void strokeWithBlendMode(BlendMode mode, double alpha) const;
  // Narrows the current context's clip to the path's inside.
  void addClip() const;

  [[nodiscard]] const QPainterPath& qtPath() const { return path_; }
  [[nodiscard]] QPainterPath& qtPath() { return path_; }

  // Shared with the drawing context's own path building.
  static void appendArc(QPainterPath& path, const Point& center, double radius, double startAngle, double endAngle,
                        bool clockwise);
  static void appendTangentArc(QPainterPath& path, const Point& p1, const Point& p2, double radius);

 private:
  QPainterPath path_;
  double lineWidth_ = 1;
  LineCap cap_ = LineCap::Butt;
  LineJoin join_ = LineJoin::Miter;
  double miterLimit_ = 10;
  std::vector<double> dash_;
  double dashPhase_ = 0;
  bool evenOdd_ = false;
};

}  // namespace ui
