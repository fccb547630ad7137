#pragma once

#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Drawing/BezierPath.h"
#include "Platform/UI/Drawing/BlendMode.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Gradient.h"
#include "Platform/UI/Drawing/LineStyle.h"
#include "Platform/UI/Geometry/Rect.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Image;

// A graphics context in points over a QPainter: a saved-state stack of fill and stroke settings, alpha,
// blend mode, clip and transform, a current path, and the fill, stroke, gradient and image operations that
// drawRect code uses. The context a view or an image context draws into is reachable as current().
class DrawingContext final {
 public:
  // `painter` must already map points to device pixels; `deviceScale` is how many pixels a point has.
  DrawingContext(QPainter& painter, double deviceScale);
  // A context whose painter is made by `activate` on the first operation that needs one, so drawing code
  // that draws nothing costs no bitmap.
  DrawingContext(std::function<QPainter&()> activate, double deviceScale);
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  // The innermost context of this thread, or null outside drawing.
  [[nodiscard]] static DrawingContext* current();
  // Makes a context current for its lifetime.
  class Scope final {
   public:
    explicit Scope(DrawingContext& ctx);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  [[nodiscard]] QPainter& painter() { return p(); }
  [[nodiscard]] bool isActive() const { return painter_ != nullptr; }
  [[nodiscard]] double deviceScale() const { return deviceScale_; }

  void saveGState();
  void restoreGState();

  void translateCTM(double tx, double ty);
  void scaleCTM(double sx, double sy);
  void rotateCTM(double radians);
  void concatCTM(const AffineTransform& t);
  // Points to the context's base coordinates (not to device pixels).
  [[nodiscard]] AffineTransform getCTM() const;

  void setFillColor(const Color& c) { state_.fill = c; }
  void setStrokeColor(const Color& c) { state_.stroke = c; }
  [[nodiscard]] const Color& fillColor() const { return state_.fill; }
  [[nodiscard]] const Color& strokeColor() const { return state_.stroke; }
  void setLineWidth(double w) { state_.lineWidth = w; }
  [[nodiscard]] double lineWidth() const { return state_.lineWidth; }
  void setLineCap(LineCap cap) { state_.cap = cap; }
  void setLineJoin(LineJoin join) { state_.join = join; }
  void setMiterLimit(double limit) { state_.miterLimit = limit; }
  // Lengths in points; an empty pattern draws solid lines.
  void setLineDash(double phase, const std::vector<double>& lengths);
  void setAlpha(double alpha);
  [[nodiscard]] double alpha() const { return state_.alpha; }
  void setBlendMode(BlendMode mode);
  [[nodiscard]] BlendMode blendMode() const { return state_.blend; }
  void setShouldAntialias(bool on);
  void setInterpolationQualityHigh(bool high);

  void fillRect(const Rect& r);
  void strokeRect(const Rect& r);
  void strokeRectWithWidth(const Rect& r, double width);
  // Makes the area transparent, whatever the blend mode.
  void clearRect(const Rect& r);
  void fillEllipseInRect(const Rect& r);
  void strokeEllipseInRect(const Rect& r);
  // Pairs of points, each pair one segment.
  void strokeLineSegments(const std::vector<Point>& points);

  // The current path; fill, stroke and clip consume it.
  void beginPath();
  void moveToPoint(double x, double y);
  void addLineToPoint(double x, double y);
  void addCurveToPoint(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
  void addQuadCurveToPoint(double cpx, double cpy, double x, double y);
  void addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise);
  void addArcToPoint(double x1, double y1, double x2, double y2, double radius);
  void addRect(const Rect& r);
  void addEllipseInRect(const Rect& r);
  void addPath(const BezierPath& path);
  void closePath();
  [[nodiscard]] bool isPathEmpty() const { return path_.elementCount() == 0; }
  void fillPath();
  void eoFillPath();
  void strokePath();
  void clip();
  void eoClip();
  void clipToRect(const Rect& r);

  void drawLinearGradient(const Gradient& g, const Point& start, const Point& end, unsigned options);
  void drawRadialGradient(const Gradient& g, const Point& startCenter, double startRadius, const Point& endCenter,
                          double endRadius, unsigned options);
  // Upright, as images are drawn into rectangles on the phone.
  void drawImage(const Rect& rect, const Image& image);

  // Building blocks for paths and text.
  void fillQtPath(const QPainterPath& path);
  void strokeQtPath(const QPainterPath& path);
  void clipToQtPath(const QPainterPath& path);
  [[nodiscard]] QPen currentPen() const;

 private:
  struct State {
    Color fill = Color::black();
    Color stroke = Color::black();
    double lineWidth = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
  };

  void applyOpacity();
  QPainter& p();
  [[nodiscard]] const QPainter& cp() const;

  QPainter* painter_ = nullptr;
  std::function<QPainter&()> activate_;
  double deviceScale_;
  double baseOpacity_;
  QTransform baseTransform_;
  State state_;
  std::vector<State> saved_;
  QPainterPath path_;
};

}  // namespace ui
