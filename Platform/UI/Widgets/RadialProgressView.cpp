/*
 * Draws a ring of slices by stroking arcs, with the counter in a label in the middle. The setters
 * keep the counter within 0 and the total, refresh the label and ask for a redraw; drawRect takes
 * the share done from progress() and the colours and widths from the theme. The label joins the
 * view on first layout or first access through label().
 */
#include "Platform/UI/Widgets/RadialProgressView.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>
#include <cmath>

namespace ui {

RadialProgressView::RadialProgressView(const Rect& frame, RadialProgressViewTheme theme)
    : View(frame), theme_(std::move(theme)), label_(std::make_shared<Label>()) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
  label_->setBackgroundColor(std::nullopt);
  label_->setTextAlignment(TextAlignment::Center);
  updateLabel();
}

const std::shared_ptr<Label>& RadialProgressView::label() {
  if (!label_->superview()) {
    addSubview(label_);
  }
  return label_;
}

void RadialProgressView::setTheme(const RadialProgressViewTheme& theme) {
  theme_ = theme;
  updateLabel();
  setNeedsDisplay();
}

void RadialProgressView::setTotal(int total) {
  if (!changeValue(total_, std::max(0, total))) {
    return;
  }
  // Lowering the total pulls the counter down with it: 5 of 8 becomes 3 of 3 when the total drops
  // to 3.
  counter_ = std::min(counter_, total_);
  updateLabel();
  setNeedsDisplay();
}

void RadialProgressView::setCounter(int counter) {
  // The limit is the total at this moment, so set the total first: with the initial total of 1, a
  // counter of 4 is stored as 1.
  if (!changeValue(counter_, std::clamp(counter, 0, total_))) {
    return;
  }
  updateLabel();
  setNeedsDisplay();
}

// Reapplies the whole label style each time, so a font or colour set directly on the label lasts
// only until the next counter, total or theme change.
void RadialProgressView::updateLabel() {
  label_->setFont(theme_.font);
  label_->setTextColor(theme_.labelColor);
  label_->setShadowColor(theme_.labelShadowColor);
  label_->setShadowOffset(theme_.labelShadowOffset);
  label_->setText(QString::number(counter_));
}

void RadialProgressView::layoutSubviews() {
  if (!label_->superview()) {
    addSubview(label_);
  }
  label_->setFrame(bounds());
}

void RadialProgressView::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  const Rect b = bounds();
  // A stroke lies half on each side of its path, so the radius gives up half the thickness to stay
  // inside the bounds: 100 by 100 with a thickness of 15 gives 42.5.
  const double radius = std::min(b.width(), b.height()) / 2 - theme_.thickness / 2;
  if (radius <= 0) {
    return;
  }
  const Point c = b.center();
  const double start = -M_PI / 2;
  const double sweep = 2 * M_PI * progress();
  ctx->setLineWidth(theme_.thickness);
  // At a counter of 0 the remaining arc is the whole ring, drawn only if the theme asks for it; a
  // full ring has no remainder.
  if (counter_ < total_ && (counter_ > 0 || theme_.drawIncompleteArcIfNoProgress)) {
    ctx->setStrokeColor(theme_.incompletedColor);
    ctx->beginPath();
    ctx->addArc(c.x, c.y, radius, start + sweep, start + 2 * M_PI, true);
    ctx->strokePath();
  }
  if (counter_ > 0) {
    ctx->setStrokeColor(theme_.completedColor);
    ctx->beginPath();
    ctx->addArc(c.x, c.y, radius, start, start + sweep, true);
    ctx->strokePath();
  }
  if (!theme_.sliceDividerHidden && total_ > 1) {
    ctx->setStrokeColor(theme_.sliceDividerColor);
    ctx->setLineWidth(theme_.sliceDividerThickness);
    for (int i = 0; i < total_; ++i) {
      // Slice edges start at the top: with a total of 4, i = 1 gives angle 0, the right-hand side.
      const double a = start + 2 * M_PI * i / total_;
      const double r0 = radius - theme_.thickness / 2;
      const double r1 = radius + theme_.thickness / 2;
      ctx->strokeLineSegments(
          {{c.x + r0 * std::cos(a), c.y + r0 * std::sin(a)}, {c.x + r1 * std::cos(a), c.y + r1 * std::sin(a)}});
    }
  }
}

}  // namespace ui
