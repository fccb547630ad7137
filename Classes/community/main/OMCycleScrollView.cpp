#include "Classes/community/main/OMCycleScrollView.h"

#include "Platform/Foundation/Date.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include <cmath>

OMCycleScrollView::Ptr OMCycleScrollView::make(const ui::Rect& frame) {
  Ptr view(new OMCycleScrollView(frame));
  view->addSubview(view->scrollView_);
  view->scrollView_->setDelegate(view);
  return view;
}

OMCycleScrollView::OMCycleScrollView(const ui::Rect& frame) : ui::View(frame) {
  setClipsToBounds(true);
  scrollView_ = std::make_shared<ui::ScrollView>(bounds());
  scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  scrollView_->setContentSize({3 * frame.size.width, frame.size.height});
  scrollView_->setContentOffset({frame.size.width, 0});
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setScrollsToTop(false);
  scrollView_->setClipsToBounds(true);
}

std::weak_ptr<OMCycleScrollView> OMCycleScrollView::weakSelf() {
  return std::static_pointer_cast<OMCycleScrollView>(sharedView());
}

void OMCycleScrollView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = bounds().size.width;
  scrollView_->setContentSize({3 * width, bounds().size.height});
  for (std::size_t k = 0; k < contentViews_.size(); ++k) {
    auto frame = contentViews_[k]->frame();
    frame.origin = {double(k) * width, 0};
    contentViews_[k]->setFrame(frame);
  }
}

void OMCycleScrollView::setAnimationDuration(double seconds) {
  animationDuration_ = seconds;
  if (seconds <= 0) return;
  if (animationTimer_) animationTimer_->invalidate();
  std::weak_ptr<OMCycleScrollView> weak = weakSelf();
  animationTimer_ = fnd::Timer::scheduledTimer(seconds, true, [weak](fnd::Timer& timer) {
    if (const auto self = weak.lock()) {
      self->timerFired();
    } else {
      timer.invalidate();
    }
  });
  pause();
}

void OMCycleScrollView::pause() {
  if (animationTimer_ && animationTimer_->isValid()) animationTimer_->setFireDate(fnd::Timer::distantFuture());
}

void OMCycleScrollView::resume() {
  if (animationTimer_ && animationTimer_->isValid()) {
    animationTimer_->setFireDate(fnd::Date::now().dateByAddingTimeInterval(animationDuration_));
  }
}

int OMCycleScrollView::validNextPageIndex(int index) const {
  if (index == -1) return totalPageCount_ - 1;
  if (index == totalPageCount_) return 0;
  return index;
}

void OMCycleScrollView::setTotalPagesCount(const std::function<int()>& count) {
  totalPageCount_ = count ? std::max(0, count()) : 0;
  if (currentPageIndex_ >= totalPageCount_) currentPageIndex_ = 0;
  if (totalPageCount_ > 0) {
    configContentViews();
    resume();
  }
}

void OMCycleScrollView::configContentViews() {
  configuring_ = true;
  for (const auto& view : contentViews_) view->removeFromSuperview();
  contentViews_.clear();
  if (fetchAllContentViewAtIndex_ && totalPageCount_ > 0) {
    contentViews_ = fetchAllContentViewAtIndex_(validNextPageIndex(currentPageIndex_ - 1), currentPageIndex_,
                                                validNextPageIndex(currentPageIndex_ + 1));
  }
  const double width = scrollView_->frame().size.width;
  for (std::size_t k = 0; k < contentViews_.size(); ++k) {
    const auto& view = contentViews_[k];
    view->setUserInteractionEnabled(true);
    if (view->gestureRecognizers().empty()) {
      std::weak_ptr<OMCycleScrollView> weak = weakSelf();
      view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (const auto self = weak.lock()) self->contentViewTapAction();
      }));
    }
    auto frame = view->frame();
    frame.origin = {double(k) * width, 0};
    view->setFrame(frame);
    scrollView_->addSubview(view);
  }
  scrollView_->setContentOffset({width, 0});
  configuring_ = false;
}

void OMCycleScrollView::contentViewTapAction() {
  if (tapActionBlock_) tapActionBlock_(currentPageIndex_);
}

void OMCycleScrollView::setCurrent(int index) {
  currentPageIndex_ = index;
  if (pageChanged_) pageChanged_(index);
}

void OMCycleScrollView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (configuring_ || totalPageCount_ <= 0) return;
  const double width = scrollView.frame().size.width;
  const double x = std::trunc(scrollView.contentOffset().x);
  if (x >= 2 * width) {
    setCurrent(validNextPageIndex(currentPageIndex_ + 1));
    configContentViews();
  }
  if (std::trunc(scrollView.contentOffset().x) < 1) {
    setCurrent(validNextPageIndex(currentPageIndex_ - 1));
    configContentViews();
  }
}

void OMCycleScrollView::scrollViewWillBeginDragging(ui::ScrollView&) { pause(); }

void OMCycleScrollView::scrollViewDidEndDragging(ui::ScrollView&, bool) { resume(); }

void OMCycleScrollView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  scrollView.setContentOffset({scrollView.frame().size.width, 0}, true);
}

void OMCycleScrollView::scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) {
  const double width = scrollView.frame().size.width;
  if (width <= 0) return;
  const double x = std::floor(scrollView.contentOffset().x / width + 0.5) * width;
  scrollView.setContentOffset({x, scrollView.contentOffset().y});
}

void OMCycleScrollView::timerFired() {
  if (totalPageCount_ <= 0) return;
  const auto offset = scrollView_->contentOffset();
  scrollView_->setContentOffset({offset.x + scrollView_->frame().size.width, offset.y}, true);
}
