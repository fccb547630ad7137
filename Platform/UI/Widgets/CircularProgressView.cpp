/*
 * Strokes a progress ring in two passes, the full track and then the arc over it, both on one
 * radius. The setters only store state and request a redraw when changeValue returns true;
 * drawRect reads that state later.
 */
#include "Platform/UI/Widgets/CircularProgressView.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>
#include <cmath>

namespace ui {

CircularProgressView::CircularProgressView(const Rect& frame) : View(frame) {
  // The ring leaves its middle and corners unpainted, so whatever lies behind must show through.
  setBackgroundColor(std::nullopt);
  setOpaque(false);
}

void CircularProgressView::setProgress(double progress) {
  if (!changeValue(progress_, std::clamp(progress, 0.0, 1.0))) {
    return;
  }
  setNeedsDisplay();
}

void CircularProgressView::setTrackColor(const Color& color) {
  if (!changeValue(trackColor_, color)) {
    return;
  }
  setNeedsDisplay();
}

void CircularProgressView::setProgressColor(const Color& color) {
  if (!changeValue(progressColor_, color)) {
    return;
  }
  setNeedsDisplay();
}

void CircularProgressView::setLineWidth(double width) {
  if (!changeValue(lineWidth_, width)) {
    return;
  }
  setNeedsDisplay();
}

void CircularProgressView::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  const Rect b = bounds();
  // A stroke straddles its path, so half the line width comes off: 40 by 60 bounds with width 3
  // give 18.5, and the outer edge reaches 20.
  const double radius = std::min(b.width(), b.height()) / 2 - lineWidth_ / 2;
  ctx->setLineWidth(lineWidth_);
  ctx->setStrokeColor(trackColor_);
  ctx->strokeEllipseInRect({b.midX() - radius, b.midY() - radius, 2 * radius, 2 * radius});
  if (progress_ > 0) {
    ctx->setStrokeColor(progressColor_);
    ctx->beginPath();
    // Angle zero points right, so -π/2 starts at the top; progress 0.25 ends at 0, a quarter turn.
    ctx->addArc(b.midX(), b.midY(), radius, -M_PI / 2, -M_PI / 2 + 2 * M_PI * progress_, false);
    ctx->strokePath();
  }
}

}  // namespace ui
