#include "Platform/UI/Controllers/TabBarController.h"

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
  next->view()->setFrame(contentView()->bounds());
  contentView()->addSubview(next->view());
  next->didMoveToParentViewController(self);
}

}  // namespace ui
