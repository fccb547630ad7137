#include "Platform/UI/Views/ActivityIndicatorView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/ChangeValue.h"
#include "Platform/UI/Views/FrameScheduler.h"

#include <cmath>
#include <numbers>

namespace ui {

namespace {
Color colourFor(ActivityIndicatorViewStyle style) {
  return style == ActivityIndicatorViewStyle::Gray ? Color::gray() : Color::white();
}
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : style_(style), color_(colourFor(style)) {
  const Size s = sizeThatFits({});
  setFrame({0, 0, s.width, s.height});
  setUserInteractionEnabled(false);
  setOpaque(false);
  setHidden(true);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
  style_ = style;
  color_ = colourFor(style);
  const Rect f = frame();
  const Size s = sizeThatFits({});
  setBounds({0, 0, s.width, s.height});
  setCenter(f.center());
  setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const Color& c) {
  if (!changeValue(color_, c)) {
    return;
  }
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  if (!animating_) {
    setHidden(on);
  }
}

void ActivityIndicatorView::startAnimating() {
  if (animating_) {
    return;
  }
  animating_ = true;
  start_ = fnd::Clock::now();
  setHidden(false);
  setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) {
    setHidden(true);
  }
  setNeedsDisplay();
}

int ActivityIndicatorView::currentStep() const {
  if (!animating_) {
    return 0;
  }
  return int(std::floor(std::max(0.0, fnd::Clock::now() - start_) * 12)) % 12;
}

Size ActivityIndicatorView::sizeThatFits(const Size&) const {
  return style_ == ActivityIndicatorViewStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::willDraw() {
  if (currentStep() != drawnStep_) {
    setNeedsDisplay();
  }
  if (animating_) {
    // Only drawn spinners turn: the next step's frame (a hair past its start, for the clock's rounding) is asked
    // for while this one is on the screen.
    const double steps = std::floor(std::max(0.0, fnd::Clock::now() - start_) * 12);
    FrameScheduler::setNeedsFrameAt(start_ + (steps + 1) / 12 + 1e-6);
  }
}

void ActivityIndicatorView::drawRect(const Rect& rect) {
  DrawingContext* ctx = DrawingContext::current();
  drawnStep_ = currentStep();
  const Point c = rect.center();
  const double r = std::min(rect.size.width, rect.size.height) / 2;
  ctx->setLineCap(LineCap::Round);
  ctx->setLineWidth(std::max(1.5, r / 5));
  for (int i = 0; i < 12; ++i) {
    const double angle = (i * 30 - 90) * std::numbers::pi / 180;
    // Spokes fade behind the brightest one.
    const int behind = (drawnStep_ - i + 12) % 12;
    ctx->setStrokeColor(color_.withAlphaComponent(color_.alpha() * (1.0 - behind / 13.0)));
    ctx->beginPath();
    ctx->moveToPoint(c.x + std::cos(angle) * r * 0.5, c.y + std::sin(angle) * r * 0.5);
    ctx->addLineToPoint(c.x + std::cos(angle) * r * 0.92, c.y + std::sin(angle) * r * 0.92);
    ctx->strokePath();
  }
}

}  // namespace ui
