#include "Platform/UI/Controllers/PageViewController.h"

#include <cmath>

namespace ui {

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation)
    : style_(style), orientation_(orientation), scroll_(std::make_shared<ScrollView>()) {
  scroll_->setPagingEnabled(true);
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setShowsVerticalScrollIndicator(false);
  scroll_->setBounces(false);
  // The paging scroll view's insets bound the turns to the pages that exist: they are not the bars' to change.
  setAutomaticallyAdjustsScrollViewInsets(false);
}

const ScrollView::Ptr& PageViewController::scrollView() {
  (void)view();
  return scroll_;
}

void PageViewController::loadView() {
  ViewController::loadView();
  scroll_->setDelegate(std::dynamic_pointer_cast<ScrollViewDelegate>(sharedController()));
  scroll_->setFrame(view()->bounds());
  scroll_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  view()->addSubview(scroll_);
}

std::vector<ViewController::Ptr> PageViewController::viewControllers() const {
  return current_ ? std::vector<ViewController::Ptr>{current_} : std::vector<ViewController::Ptr>{};
}

double PageViewController::pageLength() const {
  const Size s = scroll_->bounds().size;
  return orientation_ == PageViewControllerNavigationOrientation::Horizontal ? s.width : s.height;
}

double PageViewController::along(const Point& p) const {
  return orientation_ == PageViewControllerNavigationOrientation::Horizontal ? p.x : p.y;
}

Point PageViewController::pointAlong(double v) const {
  return orientation_ == PageViewControllerNavigationOrientation::Horizontal ? Point(v, 0) : Point(0, v);
}

void PageViewController::show(const ViewController::Ptr& controller) {
  if (!controller || controller->parentViewController().get() == this) {
    return;
  }
  addChildViewController(controller);
  scroll_->addSubview(controller->view());
  controller->didMoveToParentViewController(sharedController());
}

void PageViewController::placePages() {
  const double len = pageLength();
  const Size s = scroll_->bounds().size;
  // Three slots: before, current, after; the current page rests in the middle one.
  for (const auto& [controller, slot] : {std::pair{before_, 0}, std::pair{current_, 1}, std::pair{after_, 2}}) {
    if (controller && controller->isViewLoaded()) {
      const Point o = pointAlong(len * slot);
      controller->view()->setFrame({o.x, o.y, s.width, s.height});
    }
  }
  const bool horizontal = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
  scroll_->setContentSize(horizontal ? Size(s.width * 3, s.height) : Size(s.width, s.height * 3));
  // Only the neighbours that exist can be reached.
  const double lo = before_ ? 0 : len;
  const double hi = after_ ? 2 * len : len;
  EdgeInsets in;
  if (horizontal) {
    in = EdgeInsets(0, -lo, -(3 * len - (hi + len)), 0);
  } else {
    in = EdgeInsets(-lo, 0, -(3 * len - (hi + len)), 0);
  }
  scroll_->setContentInset(in);
  scroll_->setContentOffset(pointAlong(len));
}

void PageViewController::viewDidLayoutSubviews() {
  scroll_->setFrame(view()->bounds());
  placePages();
}

void PageViewController::setViewControllers(const std::vector<ViewController::Ptr>& controllers,
                                            PageViewControllerNavigationDirection direction, bool animated,
                                            Completion completion) {
  (void)view();
  for (const auto& old : {before_, current_, after_}) {
    if (old && (controllers.empty() || old != controllers.front())) {
      old->willMoveToParentViewController(nullptr);
      if (old->isViewLoaded()) {
        old->view()->removeFromSuperview();
      }
      old->removeFromParentViewController();
    }
  }
  before_.reset();
  after_.reset();
  current_ = controllers.empty() ? nullptr : controllers.front();
  show(current_);
  placePages();
  if (completion) {
    completion(true);
  }
}

void PageViewController::scrollViewWillBeginDragging(ScrollView&) {
  auto ds = dataSource_.lock();
  if (!ds || !current_) {
    return;
  }
  before_ = ds->viewControllerBeforeViewController(*this, current_);
  after_ = ds->viewControllerAfterViewController(*this, current_);
  show(before_);
  show(after_);
  placePages();
  std::vector<ViewController::Ptr> pending;
  for (const auto& c : {before_, after_}) {
    if (c) {
      pending.push_back(c);
    }
  }
  if (auto d = delegate_.lock(); d && !pending.empty()) {
    d->willTransitionToViewControllers(*this, pending);
  }
}

void PageViewController::scrollViewDidEndDragging(ScrollView&, bool decelerate) {
  if (!decelerate) {
    settle();
  }
}

void PageViewController::scrollViewDidEndDecelerating(ScrollView&) { settle(); }

void PageViewController::scrollViewDidEndScrollingAnimation(ScrollView&) { settle(); }

void PageViewController::settle() {
  const double len = pageLength();
  if (len <= 0 || !current_) {
    return;
  }
  const int slot = static_cast<int>(std::lround(along(scroll_->contentOffset()) / len));
  const auto previous = current_;
  ViewController::Ptr next = slot == 0 ? before_ : slot == 2 ? after_ : current_;
  const bool completed = next && next != current_;
  for (const auto& c : {before_, current_, after_}) {
    if (c && c != next) {
      c->willMoveToParentViewController(nullptr);
      if (c->isViewLoaded()) {
        c->view()->removeFromSuperview();
      }
      c->removeFromParentViewController();
    }
  }
  if (next) {
    current_ = next;
  }
  before_.reset();
  after_.reset();
  placePages();
  if (auto d = delegate_.lock()) {
    d->didFinishAnimating(*this, true, {previous}, completed);
  }
}

}  // namespace ui
