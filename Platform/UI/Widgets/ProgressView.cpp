/*
 * Draws a flat bar in two layers: the track over the whole rectangle, then the progress colour
 * over its left part. The setters ask for a redraw only when changeValue reports a change, so
 * setting the same progress again costs no drawing.
 */
#include "Platform/UI/Widgets/ProgressView.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>

namespace ui {

ProgressView::ProgressView(ProgressViewStyle style) : View(Rect{0, 0, 0, 2}), style_(style) {
  setOpaque(false);
  if (style == ProgressViewStyle::Bar) {
    track_ = Color::clear();
  }
}

void ProgressView::setProgress(double progress, bool) {
  // Out-of-range input lands on the nearest end: 1.3 is stored as 1, and sending it again changes
  // nothing.
  if (!changeValue(progress_, std::clamp(progress, 0.0, 1.0))) {
    return;
  }
  setNeedsDisplay();
}

void ProgressView::setProgressTintColor(std::optional<Color> c) {
  if (!changeValue(tint_, std::move(c))) {
    return;
  }
  setNeedsDisplay();
}

void ProgressView::setTrackTintColor(const Color& c) {
  if (!changeValue(track_, c)) {
    return;
  }
  setNeedsDisplay();
}

Size ProgressView::sizeThatFits(const Size& size) const { return {bounds().size.width, 2}; }

void ProgressView::drawRect(const Rect& rect) {
  DrawingContext* ctx = DrawingContext::current();
  ctx->setFillColor(track_);
  ctx->fillRect(rect);
  ctx->setFillColor(progressTintColor());
  // Painted second so that it covers the track: at progress 0.25 a rectangle 200 wide gets 50 of
  // fill.
  ctx->fillRect({rect.origin.x, rect.origin.y, rect.size.width * progress_, rect.size.height});
}

}  // namespace ui
