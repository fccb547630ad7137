#include "Platform/UI/Controllers/TabBarController.h"

#include <algorithm>

namespace ui {

const View::Ptr& TabBarController::contentView() {
  if (!content_) {
    content_ = std::make_shared<View>(view()->bounds());
    content_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  }
  return content_;
}

void TabBarController::viewDidLoad() {
  view()->addSubview(contentView());
  show(selectedIndex_);
}

void TabBarController::setTabBarTranslucent(bool on) {
  translucent_ = on;
  if (isViewLoaded()) {
    view()->setNeedsLayout();
  }
}

void TabBarController::viewWillLayoutSubviews() { placeShown(); }

void TabBarController::contentOverlayInsetsDidChange() {
  if (isViewLoaded()) {
    view()->setNeedsLayout();
  }
}

void TabBarController::placeShown() {
  if (!shown_ || !shown_->isViewLoaded()) {
    return;
  }
  EdgeInsets bars = contentOverlayInsets();
  bars.bottom = std::max(bars.bottom, kTabBarHeight);
  const ChildPlacement p =
      placeUnderBars(*shown_, contentView()->bounds(), bars, translucent_ ? RectEdgeNone : RectEdgeBottom);
  shown_->view()->setFrame(p.frame);
  shown_->setContentOverlayInsets(p.overlay);
}

void TabBarController::setViewControllers(std::vector<ViewController::Ptr> controllers) {
  if (shown_) {
    shown_->willMoveToParentViewController(nullptr);
    if (shown_->isViewLoaded()) {
      shown_->view()->removeFromSuperview();
    }
    shown_->removeFromParentViewController();
    shown_.reset();
  }
  controllers_ = std::move(controllers);
  if (selectedIndex_ >= controllers_.size()) {
    selectedIndex_ = 0;
  }
  if (isViewLoaded()) {
    show(selectedIndex_);
  }
}

ViewController::Ptr TabBarController::selectedViewController() const {
  return selectedIndex_ < controllers_.size() ? controllers_[selectedIndex_] : nullptr;
}

void TabBarController::setSelectedIndex(std::size_t index) {
  if (index >= controllers_.size()) {
    return;
  }
  selectedIndex_ = index;
  if (isViewLoaded()) {
    show(index);
  }
}

bool TabBarController::selectViewControllerAtIndex(std::size_t index) {
  if (index >= controllers_.size()) {
    return false;
  }
  const auto target = controllers_[index];
  if (auto d = delegate(); d && !d->shouldSelectViewController(*this, *target)) {
    return false;
  }
  setSelectedIndex(index);
  if (auto d = delegate()) {
    d->didSelectViewController(*this, *target);
  }
  return true;
}

void TabBarController::show(std::size_t index) {
  if (index >= controllers_.size()) {
    return;
  }
  const auto next = controllers_[index];
  if (next == shown_) {
    return;
  }
  const auto self = sharedController();
  if (shown_) {
    shown_->willMoveToParentViewController(nullptr);
    shown_->view()->removeFromSuperview();
    shown_->removeFromParentViewController();
  }
  shown_ = next;
  addChildViewController(next);
  (void)next->view();
  placeShown();
  contentView()->addSubview(next->view());
  next->didMoveToParentViewController(self);
}

}  // namespace ui
