/*
 * Paints progress as a ring with an optional percentage label. The setters store a new theme,
 * total or counter and mark the view for redisplay; painting waits until drawRect runs with a
 * current drawing context. Filled arc and label both derive from progress(), so they agree. Later
 * layers cover earlier ones: unfilled ring, filled arc, dividers, label.
 */
#include "Platform/UI/RadialProgressView.h"

#include "Platform/UI/DrawingContext.h"
#include "Platform/UI/StringDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

RadialProgressView::RadialProgressView(const Rect& frame) : RadialProgressView(frame, Theme::standardTheme()) {}

RadialProgressView::RadialProgressView(const Rect& frame, const Theme& theme) : View(frame), theme_(theme) {
  setBackgroundColor(Color::fromRGBA255(0, 0, 0, 0));
}

void RadialProgressView::setTheme(const Theme& theme) {
  theme_ = theme;
  setNeedsDisplay();
}

void RadialProgressView::setProgressTotal(unsigned total) {
  progressTotal_ = total;
  setNeedsDisplay();
}

void RadialProgressView::setProgressCounter(unsigned counter) {
  progressCounter_ = counter;
  setNeedsDisplay();
}

double RadialProgressView::progress() const {
  // A zero total counts as no progress, which avoids a division by zero, and a counter past the
  // total is held at 1. For example, 2 of 3 gives 0.667, which labelText() rounds to 67%.
  return progressTotal_ == 0 ? 0 : std::clamp(static_cast<double>(progressCounter_) / progressTotal_, 0.0, 1.0);
}

QString RadialProgressView::labelText() const {
  return QStringLiteral("%1%").arg(static_cast<int>(std::lround(progress() * 100)));
}

void RadialProgressView::drawRect(const Rect& rect) {
  DrawingContext* ctx = DrawingContext::current();
  if (ctx == nullptr) {
    return;
  }
  const double side = std::min(rect.size.width, rect.size.height);
  const double cx = rect.origin.x + rect.size.width / 2;
  const double cy = rect.origin.y + rect.size.height / 2;
  const double outer = side / 2;
  // A 100 by 60 rect with thickness 15 gives outer 30 and inner 15; a thickness beyond the outer
  // radius stops at 0.
  const double inner = std::max(0.0, outer - theme_.thickness);
  const double fraction = progress();
  constexpr double kTop = -std::numbers::pi / 2;

  const auto ring = [&](double from, double to, const Color& color) {
    ctx->beginPath();
    ctx->addArc(cx, cy, outer, from, to, false);
    // Running the inner arc back from the end angle closes the path into a band, leaving the
    // middle unfilled.
    ctx->addArc(cx, cy, inner, to, from, true);
    ctx->closePath();
    ctx->setFillColor(color);
    ctx->fillPath();
  };
  if (fraction > 0 || theme_.drawIncompleteArcIfNoProgress) {
    ring(kTop, kTop + 2 * std::numbers::pi, theme_.incompletedColor);
  }
  if (fraction > 0) {
    ring(kTop, kTop + 2 * std::numbers::pi * fraction, theme_.completedColor);
  }
  // A single slice gets no divider, and totals above 360 get none either.
  if (!theme_.sliceDividerHidden && progressTotal_ > 1 && progressTotal_ <= 360) {
    ctx->setStrokeColor(theme_.sliceDividerColor);
    ctx->setLineWidth(theme_.sliceDividerThickness);
    for (unsigned i = 0; i < progressTotal_; ++i) {
      // With a total of 4, the lines fall at top, right, bottom and left.
      const double a = kTop + 2 * std::numbers::pi * i / progressTotal_;
      ctx->beginPath();
      ctx->moveToPoint(cx + inner * std::cos(a), cy + inner * std::sin(a));
      ctx->addLineToPoint(cx + outer * std::cos(a), cy + outer * std::sin(a));
      ctx->strokePath();
    }
  }
  if (theme_.labelHidden) {
    return;
  }
  const QString label = labelText();
  const Rect box{cx - inner, cy - theme_.font.lineHeight() / 2, inner * 2, theme_.font.lineHeight()};
  // The shadow, offset by one unit, goes first so that the label covers it.
  if (theme_.dropLabelShadow) {
    StringDrawing::drawInRect(label, {box.origin.x + 1, box.origin.y + 1, box.size.width, box.size.height}, theme_.font,
                              theme_.labelShadowColor, LineBreakMode::Clip, TextAlignment::Center);
  }
  StringDrawing::drawInRect(label, box, theme_.font, theme_.labelColor, LineBreakMode::Clip, TextAlignment::Center);
}

}  // namespace ui
