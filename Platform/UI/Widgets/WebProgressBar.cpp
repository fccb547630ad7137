/*
 * Shows a load's progress as a child view that takes the same share of the bar's width. Each
 * setProgress() lays the child out at once, and reaching 1 schedules a later reset to an
 * invisible, empty bar.
 */
#include "Platform/UI/Widgets/WebProgressBar.h"

#include "Platform/Foundation/RunLoop.h"

#include <algorithm>

namespace ui {

WebProgressBar::WebProgressBar(const Rect& frame)
    : View(Rect(frame.origin.x, frame.origin.y, frame.width(), Height)), bar_(std::make_shared<View>()) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
  setUserInteractionEnabled(false);
  setAutoresizingMask(AutoresizingFlexibleWidth);
  bar_->setBackgroundColor(Color::fromRGBA255(22, 126, 251));
}

const View::Ptr& WebProgressBar::barView() {
  if (!bar_->superview()) {
    addSubview(bar_);
  }
  return bar_;
}

void WebProgressBar::setProgress(double progress, bool animated) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  (void)barView();
  // The pending reset runs only if its number is still the latest. Without this, a load begun
  // within 0.37 seconds of the last one's end would have its bar hidden and emptied midway.
  const auto generation = ++generation_;
  bar_->setAlpha(1);
  setNeedsLayout();
  layoutIfNeeded();
  if (progress_ >= 1) {
    // Done: the bar fades out, then empties for the next load.
    std::weak_ptr<View> weak = sharedView();
    fnd::RunLoop::main().postAfter(FadeDelay + FadeDuration, [weak, generation] {
      auto self = std::static_pointer_cast<WebProgressBar>(weak.lock());
      if (self && self->generation_ == generation) {
        self->bar_->setAlpha(0);
        self->progress_ = 0;
        self->setNeedsLayout();
      }
    });
  }
}

void WebProgressBar::layoutSubviews() {
  const Rect b = bounds();
  bar_->setFrame({0, 0, b.width() * progress_, b.height()});
}

}  // namespace ui
