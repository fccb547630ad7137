/*
 * Hosts a set of pages inside one container controller and cross-fades between them. The pages
 * must be set before startViewController, which copies them into the container's own list;
 * switchToIndex then works on that list. A reset drops the pages as well as the container, so both
 * steps are needed again before the next start.
 */
#include "Classes/shell/KRStartManager.h"

#include "Classes/shell/widgets/KRBaseViewController.h"

#include "Platform/UI/Animation/ViewAnimation.h"

std::shared_ptr<KRStartManager> KRStartManager::shareManager() {
  // Shared ownership is required here, not just convenient: weak_from_this in switchToIndex yields
  // an empty pointer for an object no shared_ptr owns.
  static const auto instance = std::make_shared<KRStartManager>();
  return instance;
}

ui::ViewController::Ptr KRStartManager::startViewController() {
  // Later calls return the same container, so pages set after the first call are not picked up by
  // it.
  if (content_) return content_;
  content_ = std::make_shared<KRBaseViewController>();
  pages_.clear();
  for (const auto& page : real_) {
    pages_.push_back(page);
    content_->addChildViewController(page);
    page->didMoveToParentViewController(content_);
  }
  if (!pages_.empty()) {
    current_ = pages_.front();
    // Only the first page gets a frame and joins the view tree here. The others are child
    // controllers whose views are sized when they are switched to.
    current_->view()->setFrame(content_->view()->bounds());
    content_->view()->addSubview(current_->view());
  }
  return content_;
}

void KRStartManager::switchToIndex(std::size_t index, bool animated) {
  if (!content_ || index >= pages_.size()) return;
  const auto target = pages_[index];
  if (target == current_) return;
  target->view()->setFrame(content_->view()->bounds());
  const double duration = animated ? kSwitchDuration : 0;
  const unsigned options = animated ? ui::ViewAnimationOptionTransitionCrossDissolve : 0u;
  // The completion block holds weak pointers, so a running transition does not keep the manager,
  // page or container alive.
  std::weak_ptr<KRStartManager> weakSelf = weak_from_this();
  std::weak_ptr<ui::ViewController> weakTarget = target;
  std::weak_ptr<ui::ViewController> weakContent = content_;
  content_->transitionFromViewController(current_, target, duration, options, {},
                                         [weakSelf, weakTarget, weakContent](bool) {
                                           const auto self = weakSelf.lock();
                                           const auto shown = weakTarget.lock();
                                           // A reset during the transition leaves nothing to update.
                                           if (self && shown && self->content_ && self->content_ == weakContent.lock()) {
                                             self->current_ = shown;
                                           }
                                         });
}

void KRStartManager::reset() {
  for (const auto& page : real_) page->removeFromParentViewController();
  real_.clear();
  pages_.clear();
  current_.reset();
  content_.reset();
}
