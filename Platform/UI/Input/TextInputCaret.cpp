#include "Platform/UI/Input/TextInputCaret.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Platform/UI/Views/Layer.h"
#include "Platform/UI/Views/View.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

TextInputCaret::~TextInputCaret() { stop(); }

void TextInputCaret::start(const std::shared_ptr<View>& view, std::function<std::optional<Rect>()> shownAt) {
  view_ = view;
  shownAt_ = std::move(shownAt);
  running_ = true;
  if (!layer_) {
    layer_ = Layer::layer();
    layer_->setBackgroundColor(Color::fromHex(0x007AFF));
  }
  layer_->setHidden(true);
  view->layer()->addSublayer(layer_);
  restart();
}

void TextInputCaret::restart() {
  if (!running_) {
    return;
  }
  since_ = fnd::Clock::now();
  schedule();
  if (auto v = view_.lock()) {
    v->setNeedsDisplay();
  }
}

void TextInputCaret::stop() {
  running_ = false;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  if (layer_) {
    layer_->removeFromSuperlayer();
  }
}

bool TextInputCaret::isVisible() const {
  if (!running_) {
    return false;
  }
  // A hair of slack: the clock's rounding at a flip must not land on the side the timer did not redraw for.
  const double elapsed = fnd::Clock::now() - since_ + 1e-9;
  return std::fmod(std::max(elapsed, 0.0), 2 * kPhase) < kPhase;
}

void TextInputCaret::place() {
  if (!layer_ || !running_) {
    return;
  }
  // Drawn in the frame the view's drawing is in, so it marks nothing of its own.
  const FrameScheduler::Quiet quiet;
  const auto at = shownAt_ ? shownAt_() : std::nullopt;
  layer_->setHidden(!at);
  if (at) {
    layer_->setFrame(*at);
  }
}

void TextInputCaret::flip() {
  const auto v = view_.lock();
  if (!v || !layer_) {
    return;
  }
  // A field hidden on purpose (the passcode's digits) blinks unseen: no frame for it.
  for (auto shown = v; shown; shown = shown->superview()) {
    if (shown->isHidden()) {
      return;
    }
  }
  const Rect before = layer_->isHidden() ? Rect() : layer_->frame();
  place();
  const Rect after = layer_->isHidden() ? Rect() : layer_->frame();
  const Rect changed = before.isEmpty() ? after : after.isEmpty() ? before : before.united(after);
  if (!changed.isEmpty() && v->window()) {
    // Antialiased edges reach into the next point.
    FrameDamage::markPart(v->convertRectToView(changed, nullptr).insetBy(-1, -1));
  }
}

void TextInputCaret::schedule() {
  if (timer_) {
    timer_->invalidate();
  }
  // The flips are counted from the last keystroke, so the timer starts over with it.
  timer_ = fnd::Timer::scheduledTimer(kPhase, view_.lock(), true, [this](fnd::Timer&) { flip(); });
}

}  // namespace ui
