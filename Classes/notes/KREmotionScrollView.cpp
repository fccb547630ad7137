#include "Classes/notes/KREmotionScrollView.h"

#include <algorithm>

KREmotionScrollView::Ptr KREmotionScrollView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KREmotionScrollView>(frame);
  view->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(view));
  return view;
}

void KREmotionScrollView::setTotalPagesCount(const std::function<int()>& block) {
  totalPageCount_ = block ? block() : 0;
  if (totalPageCount_ > 0) configContentViews();
}

int KREmotionScrollView::getValidNextPageIndexWithPageIndex(int index) const {
  if (index == -1) return totalPageCount_ - 1;
  if (index == totalPageCount_) return 0;
  return index;
}

void KREmotionScrollView::configContentViews() {
  if (!fetchAllContentViewAtIndex_) return;
  reconfiguring_ = true;
  auto views = fetchAllContentViewAtIndex_(getValidNextPageIndexWithPageIndex(currentPageIndex_ - 1),
                                           currentPageIndex_,
                                           getValidNextPageIndexWithPageIndex(currentPageIndex_ + 1));
  for (const auto& old : contentViews_) {
    if (std::find(views.begin(), views.end(), old) == views.end()) old->removeFromSuperview();
  }
  contentViews_ = std::move(views);
  for (const auto& page : contentViews_) {
    if (page->superview().get() != this) addSubview(page);
  }
  setContentOffset({bounds().size.width, 0});
  reconfiguring_ = false;
}

void KREmotionScrollView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (&scrollView != this || reconfiguring_ || totalPageCount_ <= 0) return;
  const double w = bounds().size.width;
  const int x = static_cast<int>(contentOffset().x);
  if (x >= 2 * w) {
    currentPageIndex_ = getValidNextPageIndexWithPageIndex(currentPageIndex_ + 1);
  } else if (x <= 0) {
    currentPageIndex_ = getValidNextPageIndexWithPageIndex(currentPageIndex_ - 1);
  } else {
    return;
  }
  configContentViews();
  // A paging stop may end as a scroll animation rather than a deceleration: the page is told either way.
  if (didScrolled_) didScrolled_(currentPageIndex_);
}

void KREmotionScrollView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  if (&scrollView != this) return;
  setContentOffset({bounds().size.width, 0}, true);
  if (didScrolled_) didScrolled_(currentPageIndex_);
}
