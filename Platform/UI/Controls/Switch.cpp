/*
 * Draws a two-state switch and flips it when a touch ends inside. The touch goes through setOn,
 * which only stores the state and asks for a redraw; value-changed is sent by didEndTracking, so
 * setting the state from code sends nothing.
 */
#include "Platform/UI/Controls/Switch.h"

#include "Platform/UI/Drawing/BezierPath.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/ChangeValue.h"

namespace ui {

Switch::Switch() : Switch(Rect{}) {}

Switch::Switch(const Rect& frame) : Control({frame.origin, defaultSize()}) { setOpaque(false); }

void Switch::setOn(bool on, bool) {
  if (on_ == on) {
    return;
  }
  on_ = on;
  setNeedsDisplay();
}

void Switch::setOnTintColor(const Color& c) {
  if (!changeValue(onTint_, c)) {
    return;
  }
  setNeedsDisplay();
}

void Switch::setThumbTintColor(const Color& c) {
  if (!changeValue(thumbTint_, c)) {
    return;
  }
  setNeedsDisplay();
}

void Switch::didEndTracking(const Point&, bool inside) {
  if (inside) {
    // The state changes before the actions go out, so a handler that reads isOn gets the new
    // value.
    setOn(!on_);
    sendActionsForControlEvents(ControlEventValueChanged);
  }
}

void Switch::drawRect(const Rect& rect) {
  DrawingContext* ctx = DrawingContext::current();
  const Rect track = rect.insetBy(0.5, 0.5);
  const double radius = track.size.height / 2;
  ctx->saveGState();
  if (!isEnabled()) {
    ctx->setAlpha(0.5);
  }
  ctx->setFillColor(on_ ? onTint_ : Color::white());
  ctx->addPath(BezierPath::bezierPathWithRoundedRect(track, radius));
  ctx->fillPath();
  if (!on_) {
    // The off border follows a tint set on the switch or above it; the platform's is light grey.
    ctx->setStrokeColor(tintColor() == defaultTintColor() ? Color::colorWithWhite(0.9) : tintColor());
    ctx->setLineWidth(1.5);
    // Insetting by half the line width keeps the border within the track, and the radius shrinks
    // equally to keep the curves parallel.
    ctx->addPath(BezierPath::bezierPathWithRoundedRect(track.insetBy(0.75, 0.75), radius - 0.75));
    ctx->strokePath();
  }
  // A 51 by 31 rect gives a track 30 high, so d is 26; x is 2.5 when off and 22.5 when on.
  const double d = track.size.height - 4;
  const double x = on_ ? track.maxX() - 2 - d : track.minX() + 2;
  const Rect thumb{x, track.minY() + 2, d, d};
  ctx->setFillColor(Color(0, 0, 0, 0.15));
  ctx->fillEllipseInRect(thumb.offsetBy(0, 1));
  ctx->setFillColor(thumbTint_);
  ctx->fillEllipseInRect(thumb);
  ctx->restoreGState();
}

}  // namespace ui
