#include "Platform/UI/Drawing/DrawingContext.h"

#include "Platform/UI/Drawing/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {
thread_local std::vector<DrawingContext*> currentStack;

Qt::PenCapStyle toQt(LineCap cap) {
  switch (cap) {
    case LineCap::Round:
      return Qt::RoundCap;
    case LineCap::Square:
      return Qt::SquareCap;
    case LineCap::Butt:
      break;
  }
  return Qt::FlatCap;
}

Qt::PenJoinStyle toQt(LineJoin join) {
  switch (join) {
    case LineJoin::Round:
      return Qt::RoundJoin;
    case LineJoin::Bevel:
      return Qt::BevelJoin;
    case LineJoin::Miter:
      break;
  }
  return Qt::MiterJoin;
}

// A band (or half-plane) beyond which an unextended gradient must not paint.
QPainterPath gradientBand(const Point& start, const Point& end, unsigned options) {
  constexpr double far = 1e6;
  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  const double len = std::hypot(dx, dy);
  QPainterPath band;
  if (len == 0) {
    return band;
  }
  const double ux = dx / len;
  const double uy = dy / len;
  const double nx = -uy * far;
  const double ny = ux * far;
  const double before = (options & Gradient::DrawsBeforeStartLocation) != 0 ? far : 0;
  const double after = (options & Gradient::DrawsAfterEndLocation) != 0 ? far : 0;
  const QPointF s(start.x - ux * before, start.y - uy * before);
  const QPointF e(end.x + ux * after, end.y + uy * after);
  band.moveTo(s.x() + nx, s.y() + ny);
  band.lineTo(e.x() + nx, e.y() + ny);
  band.lineTo(e.x() - nx, e.y() - ny);
  band.lineTo(s.x() - nx, s.y() - ny);
  band.closeSubpath();
  return band;
}
}  // namespace

DrawingContext::DrawingContext(QPainter& painter, double deviceScale)
    : painter_(&painter),
      deviceScale_(deviceScale),
      baseOpacity_(painter.opacity()),
      baseTransform_(painter.worldTransform()) {}

DrawingContext::DrawingContext(std::function<QPainter&()> activate, double deviceScale)
    : activate_(std::move(activate)), deviceScale_(deviceScale), baseOpacity_(1) {}

QPainter& DrawingContext::p() {
  if (painter_ == nullptr) {
    painter_ = &activate_();
    baseOpacity_ = painter_->opacity();
    baseTransform_ = painter_->worldTransform();
  }
  return *painter_;
}

const QPainter& DrawingContext::cp() const { return const_cast<DrawingContext*>(this)->p(); }

DrawingContext* DrawingContext::current() { return currentStack.empty() ? nullptr : currentStack.back(); }

DrawingContext::Scope::Scope(DrawingContext& ctx) { currentStack.push_back(&ctx); }
DrawingContext::Scope::~Scope() { currentStack.pop_back(); }

void DrawingContext::saveGState() {
  saved_.push_back(state_);
  p().save();
}

void DrawingContext::restoreGState() {
  if (saved_.empty()) {
    return;
  }
  state_ = saved_.back();
  saved_.pop_back();
  p().restore();
}

void DrawingContext::translateCTM(double tx, double ty) { p().translate(tx, ty); }
void DrawingContext::scaleCTM(double sx, double sy) { p().scale(sx, sy); }
void DrawingContext::rotateCTM(double radians) { p().rotate(radians * 180.0 / std::numbers::pi); }
void DrawingContext::concatCTM(const AffineTransform& t) { p().setWorldTransform(t.toQt(), true); }

AffineTransform DrawingContext::getCTM() const {
  const QTransform world = cp().worldTransform();
  return AffineTransform::fromQt(world * baseTransform_.inverted());
}

void DrawingContext::setLineDash(double phase, const std::vector<double>& lengths) {
  state_.dash = lengths;
  state_.dashPhase = phase;
}

void DrawingContext::applyOpacity() { p().setOpacity(baseOpacity_ * state_.alpha); }

void DrawingContext::setAlpha(double alpha) {
  state_.alpha = std::clamp(alpha, 0.0, 1.0);
  applyOpacity();
}

void DrawingContext::setBlendMode(BlendMode mode) {
  state_.blend = mode;
  p().setCompositionMode(toQtCompositionMode(mode));
}

void DrawingContext::setShouldAntialias(bool on) { p().setRenderHint(QPainter::Antialiasing, on); }

void DrawingContext::setInterpolationQualityHigh(bool high) {
  p().setRenderHint(QPainter::SmoothPixmapTransform, high);
}

QPen DrawingContext::currentPen() const {
  QPen pen(state_.stroke.brush(), state_.lineWidth, Qt::SolidLine, toQt(state_.cap), toQt(state_.join));
  pen.setMiterLimit(state_.miterLimit);
  if (!state_.dash.empty() && state_.lineWidth > 0) {
    // Qt measures dashes in pen widths.
    QList<qreal> pattern;
    for (double v : state_.dash) {
      pattern.append(std::max(v, 0.0) / state_.lineWidth);
    }
    if (pattern.size() % 2 == 1) {
      pattern.append(pattern);
    }
    pen.setDashPattern(pattern);
    pen.setDashOffset(state_.dashPhase / state_.lineWidth);
  }
  return pen;
}

void DrawingContext::fillQtPath(const QPainterPath& path) {
  if (state_.fill.isInvisible() && state_.blend == BlendMode::Normal) {
    return;
  }
  p().fillPath(path, state_.fill.brush());
}

void DrawingContext::strokeQtPath(const QPainterPath& path) {
  if (state_.stroke.isInvisible() && state_.blend == BlendMode::Normal) {
    return;
  }
  p().strokePath(path, currentPen());
}

void DrawingContext::clipToQtPath(const QPainterPath& path) { p().setClipPath(path, Qt::IntersectClip); }

void DrawingContext::fillRect(const Rect& r) {
  QPainterPath p;
  p.addRect(r.standardized().toQt());
  fillQtPath(p);
}

void DrawingContext::strokeRect(const Rect& r) {
  QPainterPath p;
  p.addRect(r.standardized().toQt());
  strokeQtPath(p);
}

void DrawingContext::strokeRectWithWidth(const Rect& r, double width) {
  saveGState();
  setLineWidth(width);
  strokeRect(r);
  restoreGState();
}

void DrawingContext::clearRect(const Rect& r) {
  p().save();
  p().setCompositionMode(QPainter::CompositionMode_Clear);
  p().setOpacity(1);
  p().fillRect(r.standardized().toQt(), Qt::transparent);
  p().restore();
}

void DrawingContext::fillEllipseInRect(const Rect& r) {
  QPainterPath p;
  p.addEllipse(r.standardized().toQt());
  fillQtPath(p);
}

void DrawingContext::strokeEllipseInRect(const Rect& r) {
  QPainterPath p;
  p.addEllipse(r.standardized().toQt());
  strokeQtPath(p);
}

void DrawingContext::strokeLineSegments(const std::vector<Point>& points) {
  QPainterPath p;
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    p.moveTo(points[i].toQt());
    p.lineTo(points[i + 1].toQt());
  }
  strokeQtPath(p);
}

void DrawingContext::beginPath() { path_ = QPainterPath(); }
void DrawingContext::moveToPoint(double x, double y) { path_.moveTo(x, y); }
void DrawingContext::addLineToPoint(double x, double y) { path_.lineTo(x, y); }
void DrawingContext::addCurveToPoint(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y) {
  path_.cubicTo(cp1x, cp1y, cp2x, cp2y, x, y);
}
void DrawingContext::addQuadCurveToPoint(double cpx, double cpy, double x, double y) { path_.quadTo(cpx, cpy, x, y); }
void DrawingContext::addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise) {
  BezierPath::appendArc(path_, {x, y}, radius, startAngle, endAngle, clockwise);
}
void DrawingContext::addArcToPoint(double x1, double y1, double x2, double y2, double radius) {
  BezierPath::appendTangentArc(path_, {x1, y1}, {x2, y2}, radius);
}
void DrawingContext::addRect(const Rect& r) { path_.addRect(r.standardized().toQt()); }
void DrawingContext::addEllipseInRect(const Rect& r) { path_.addEllipse(r.standardized().toQt()); }
void DrawingContext::addPath(const BezierPath& path) { path_.addPath(path.qtPath()); }
void DrawingContext::closePath() { path_.closeSubpath(); }

void DrawingContext::fillPath() {
  path_.setFillRule(Qt::WindingFill);
  fillQtPath(path_);
  beginPath();
}

void DrawingContext::eoFillPath() {
  path_.setFillRule(Qt::OddEvenFill);
  fillQtPath(path_);
  beginPath();
}

void DrawingContext::strokePath() {
  strokeQtPath(path_);
  beginPath();
}

void DrawingContext::clip() {
  path_.setFillRule(Qt::WindingFill);
  clipToQtPath(path_);
  beginPath();
}

void DrawingContext::eoClip() {
  path_.setFillRule(Qt::OddEvenFill);
  clipToQtPath(path_);
  beginPath();
}

void DrawingContext::clipToRect(const Rect& r) {
  QPainterPath p;
  p.addRect(r.standardized().toQt());
  clipToQtPath(p);
}

void DrawingContext::drawLinearGradient(const Gradient& g, const Point& start, const Point& end, unsigned options) {
  QLinearGradient lg(start.toQt(), end.toQt());
  lg.setStops(g.stops());
  lg.setSpread(QGradient::PadSpread);
  const QPainterPath band = gradientBand(start, end, options);
  if (band.isEmpty()) {
    return;
  }
  p().fillPath(band, QBrush(lg));
}

void DrawingContext::drawRadialGradient(const Gradient& g, const Point& startCenter, double startRadius,
                                        const Point& endCenter, double endRadius, unsigned options) {
  QRadialGradient rg(endCenter.toQt(), endRadius, startCenter.toQt(), startRadius);
  rg.setStops(g.stops());
  QPainterPath area;
  if ((options & Gradient::DrawsAfterEndLocation) != 0) {
    area.addRect(QRectF(-1e6, -1e6, 2e6, 2e6));
  } else {
    area.addEllipse(endCenter.toQt(), endRadius, endRadius);
  }
  if ((options & Gradient::DrawsBeforeStartLocation) == 0 && startRadius > 0) {
    QPainterPath inner;
    inner.addEllipse(startCenter.toQt(), startRadius, startRadius);
    area = area.subtracted(inner);
  }
  p().fillPath(area, QBrush(rg));
}

void DrawingContext::drawImage(const Rect& rect, const Image& image) { image.paint(p(), rect); }

}  // namespace ui
