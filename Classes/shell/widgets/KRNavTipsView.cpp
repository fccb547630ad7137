#include "Classes/shell/widgets/KRNavTipsView.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kDismissSelector = QStringLiteral("dismiss");

}  // namespace

std::shared_ptr<KRNavTipsView> KRNavTipsView::shareInstance() {
  static const auto instance = [] {
    auto strip = std::make_shared<KRNavTipsView>();
    strip->build();
    return strip;
  }();
  return instance;
}

KRNavTipsView::KRNavTipsView()
    : backgroundView_(std::make_shared<ui::ImageView>()),
      titleLabel_(std::make_shared<ui::Label>()),
      accessoryView_(std::make_shared<ui::ImageView>()),
      gesture_(std::make_shared<ui::TapGestureRecognizer>()) {
  backgroundView_->setAlpha(kBackgroundAlpha);
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setBackgroundColor(ui::Color::clear());
  titleLabel_->setTextColor(ui::Color::white());
  titleLabel_->setFont(ui::Font::systemFontOfSize(14));
  titleLabel_->setNumberOfLines(0);
  accessoryView_->setBackgroundColor(ui::Color::clear());
}

void KRNavTipsView::build() {
  addSubview(backgroundView_);
  addSubview(titleLabel_);
  addSubview(accessoryView_);
  accessoryView_->setImage(KRSkinManager::shareInstance()->imageWithKey(QStringLiteral("kCommonAccessoryIcon")));
  std::weak_ptr<KRNavTipsView> weak = std::static_pointer_cast<KRNavTipsView>(sharedView());
  gesture_->addTarget([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) {
      self->handleAction();
    }
  });
  gesture_->setEnabled(false);
  addGestureRecognizer(gesture_);
}

void KRNavTipsView::showTipsWithTitle(const QString& title, int duration, const ui::View::Ptr& view,
                                      std::weak_ptr<const void> target, Action action) {
  if (!view) {
    return;
  }
  view->addSubview(sharedView());
  titleLabel_->setText(title);
  const double width = view->bounds().width();
  const double height = heightForTitle(width);
  setFrame({0, std::min(kStartY, -height), width, height});
  backgroundView_->setFrame(bounds());
  titleLabel_->setFrame(bounds());
  accessoryView_->setFrame({width - kArrowFromRight, (height - kArrowHeight) / 2, kArrowWidth, kArrowHeight});

  target_ = std::move(target);
  action_ = std::move(action);
  backgroundView_->setBackgroundColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderReverseColor")));

  const bool tappable = static_cast<bool>(action_);
  accessoryView_->setHidden(!tappable);
  gesture_->setEnabled(tappable);
  type_ = tappable ? kTappable : kPlainOrLeaving;

  fnd::RunLoop::main().cancelPreviousPerformRequests(this, kDismissSelector);

  const auto generation = ++generation_;
  const bool stays = tappable && duration > kLongestTimedTappable;
  std::weak_ptr<KRNavTipsView> weak = std::static_pointer_cast<KRNavTipsView>(sharedView());
  ui::ViewAnimation::animateWithDuration(
      kSlideSeconds,
      [this, width, height] {
        setFrame({0, kRestingY, width, height});
      },
      [weak, generation, stays, duration](bool finished) {
        auto self = weak.lock();
        // A slide cut short by a newer show or a dismissal never arrived.
        if (!self || !finished || self->generation_ != generation || stays) {
          return;
        }
        fnd::RunLoop::main().performAfterDelay(self, kDismissSelector, duration, [] { KRNavTipsView::dismiss(); });
      });
}

double KRNavTipsView::heightForTitle(double width) const {
  // Two lines of the title's font need a little more than the strip's height: the strip grows to show them all.
  const double needed = std::ceil(titleLabel_->sizeThatFits({width, std::numeric_limits<double>::max()}).height);
  return std::max(kHeight, needed);
}

void KRNavTipsView::showTipsWithTitle(const QString& title, int duration, const ui::View::Ptr& view) {
  auto strip = shareInstance();
  if (strip->type_ == kTappable) {
    return;
  }
  strip->showTipsWithTitle(title, duration, view, {}, {});
}

void KRNavTipsView::showTipsWithTitle(const QString& title, const ui::View::Ptr& view) {
  showTipsWithTitle(title, kDefaultSeconds, view);
}

void KRNavTipsView::showTipsWithTitle(const QString& title, const ui::View::Ptr& view, std::weak_ptr<const void> target,
                                      Action action) {
  auto strip = shareInstance();
  if (strip->type_ == kTappable) {
    return;
  }
  strip->showTipsWithTitle(title, kLongestTimedTappable + 1, view, std::move(target), std::move(action));
}

void KRNavTipsView::dismiss() { shareInstance()->slideOut(); }

void KRNavTipsView::slideOut() {
  type_ = kPlainOrLeaving;
  const auto generation = ++generation_;
  const ui::Rect from = frame();
  std::weak_ptr<KRNavTipsView> weak = std::static_pointer_cast<KRNavTipsView>(sharedView());
  ui::ViewAnimation::animateWithDuration(
      kSlideSeconds,
      [this, from] {
        setFrame({from.minX(), std::min(kExitY, -from.height()), from.width(), from.height()});
      },
      [weak, generation](bool finished) {
        auto self = weak.lock();
        if (self && finished && self->generation_ == generation) {
          self->removeFromSuperview();
        }
      });
}

void KRNavTipsView::handleAction() {
  const auto target = target_.lock();
  if (!target || !action_) {
    return;
  }
  // Already on the main thread: a tap is.
  const Action action = action_;
  action();
  dismiss();
}
