#include "Classes/media/video/KRVideoProgress.h"

#include "Platform/UI/Animation/ViewAnimation.h"

#include <algorithm>

KRVideoProgress::KRVideoProgress(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
  const double height = bounds().height();
  progressView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 0, height));
  progressView_->setBackgroundColor(ui::Color::white());
  // Inside the filled part's coordinates, which start at the bar's left edge, so it stays put as it grows.
  markView_ = std::make_shared<ui::View>(ui::Rect(kMarkProgress * bounds().width(), 0, 1, height));
  markView_->setBackgroundColor(ui::Color::white());
  progressView_->addSubview(markView_);
}

KRVideoProgress::Ptr KRVideoProgress::create(const ui::Rect& frame) {
  Ptr bar(new KRVideoProgress(frame));
  bar->addSubview(bar->progressView_);
  return bar;
}

void KRVideoProgress::setTintColor(std::optional<ui::Color> color) {
  ui::View::setTintColor(color);
  progressView_->setBackgroundColor(color.value_or(ui::Color::white()));
}

void KRVideoProgress::setProgress(float progress, bool animated) {
  progress_ = std::clamp(progress, 0.0f, 1.0f);
  const ui::Rect target(0, 0, bounds().width() * progress_, bounds().height());
  if (!animated) {
    progressView_->setFrame(target);
    return;
  }
  const std::weak_ptr<ui::View> bar = progressView_;
  ui::ViewAnimation::animateWithDuration(kAnimationDuration, 0, ui::ViewAnimationOptionCurveLinear, [bar, target] {
    if (auto view = bar.lock()) view->setFrame(target);
  });
}
