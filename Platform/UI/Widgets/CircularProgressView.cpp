#include "Platform/UI/Widgets/CircularProgressView.h"

#include "Platform/UI/Drawing/DrawingContext.h"

#include <algorithm>
#include <cmath>

namespace ui {

CircularProgressView::CircularProgressView(const Rect& frame) : View(frame) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
}

void CircularProgressView::setProgress(double progress) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  setNeedsDisplay();
}

void CircularProgressView::setTrackColor(const Color& color) {
  trackColor_ = color;
  setNeedsDisplay();
}

void CircularProgressView::setProgressColor(const Color& color) {
  progressColor_ = color;
  setNeedsDisplay();
}

void CircularProgressView::setLineWidth(double width) {
  lineWidth_ = width;
  setNeedsDisplay();
}

void CircularProgressView::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  const Rect b = bounds();
  const double radius = std::min(b.width(), b.height()) / 2 - lineWidth_ / 2;
  ctx->setLineWidth(lineWidth_);
  ctx->setStrokeColor(trackColor_);
  ctx->strokeEllipseInRect({b.midX() - radius, b.midY() - radius, 2 * radius, 2 * radius});
  if (progress_ > 0) {
    ctx->setStrokeColor(progressColor_);
    ctx->beginPath();
    ctx->addArc(b.midX(), b.midY(), radius, -M_PI / 2, -M_PI / 2 + 2 * M_PI * progress_, false);
    ctx->strokePath();
  }
}

}  // namespace ui
