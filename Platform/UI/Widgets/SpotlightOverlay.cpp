/*
 * Puts a dimmed cover over a window, with a clear hole around one view, and removes it at the
 * first touch. showForView() measures the target and adds the overlay; hitTest() claims the touch
 * and posts dismiss() to the main run loop; dismiss() takes the overlay out and calls the owner's
 * callback.
 */
#include "Platform/UI/Widgets/SpotlightOverlay.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Drawing/BezierPath.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/ChangeValue.h"
#include "Platform/UI/Views/Window.h"

namespace ui {

SpotlightOverlay::SpotlightOverlay(const Rect& frame, const Rect& spot, bool oval, std::function<void()> onDismiss)
    : View(frame), spot_(spot), oval_(oval), onDismiss_(std::move(onDismiss)) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
}

SpotlightOverlay::Ptr SpotlightOverlay::showForView(const View::Ptr& target, double padding, bool oval,
                                                    std::function<void()> onDismiss) {
  if (!target) {
    return nullptr;
  }
  auto window = target->window();
  if (!window) {
    window = Window::keyWindow();
  }
  if (!window) {
    return nullptr;
  }
  // Negative insets grow the rectangle: a 40 by 20 target with a padding of 6 gives a 52 by 32
  // hole.
  const Rect spot = target->convertRectToView(target->bounds(), nullptr).insetBy(-padding, -padding);
  Ptr overlay(new SpotlightOverlay(window->bounds(), spot, oval, std::move(onDismiss)));
  window->addSubview(overlay);
  return overlay;
}

void SpotlightOverlay::setDimColor(const Color& color) {
  if (!changeValue(dim_, color)) {
    return;
  }
  setNeedsDisplay();
}

View::Ptr SpotlightOverlay::hitTest(const Point& p, const Event* event) {
  if (!superview() || !pointInside(p, event)) {
    return nullptr;
  }
  // Gone at once; the owner hears of it after this touch is through.
  std::weak_ptr<View> weak = sharedView();
  fnd::RunLoop::main().post([weak] {
    if (auto self = std::static_pointer_cast<SpotlightOverlay>(weak.lock())) {
      self->dismiss();
    }
  });
  return sharedView();
}

void SpotlightOverlay::dismiss() {
  // Several hit tests can each post a dismissal before the first one runs; the later ones find no
  // superview and stop here.
  if (!superview()) {
    return;
  }
  removeFromSuperview();
  if (onDismiss_) {
    // Moved to a local first, so the callable outlives the call even if it drops the last
    // reference to this overlay.
    auto f = std::move(onDismiss_);
    f();
  }
}

void SpotlightOverlay::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  ctx->saveGState();
  ctx->beginPath();
  ctx->addRect(bounds());
  if (oval_) {
    ctx->addEllipseInRect(spot_);
  } else {
    ctx->addPath(BezierPath::bezierPathWithRoundedRect(spot_, 6));
  }
  // Under the even-odd rule a point in the hole is enclosed by two shapes and counts as outside,
  // so the fill below covers the bounds except the hole.
  ctx->eoClip();
  ctx->setFillColor(dim_);
  ctx->fillRect(bounds());
  ctx->restoreGState();
}

}  // namespace ui
