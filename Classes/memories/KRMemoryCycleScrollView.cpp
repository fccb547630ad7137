#include "Classes/memories/KRMemoryCycleScrollView.h"

#include <cmath>

KRMemoryCycleScrollView::Ptr KRMemoryCycleScrollView::create(const ui::Rect& frame) {
  auto pager = std::make_shared<KRMemoryCycleScrollView>(frame);
  pager->commonInit();
  return pager;
}

KRMemoryCycleScrollView::KRMemoryCycleScrollView(const ui::Rect& frame) : ui::View(frame) {}

void KRMemoryCycleScrollView::commonInit() {
  setAutoresizesSubviews(true);
  scrollView_ = std::make_shared<ui::ScrollView>(bounds());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setAutoresizingMask(255);
  scrollView_->setContentMode(ui::ContentMode::Center);
  scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(
      std::static_pointer_cast<KRMemoryCycleScrollView>(sharedView())));
  scrollView_->setContentSize({bounds().width() * 3, bounds().height()});
  scrollView_->setContentOffset({scrollView_->bounds().width(), 0});
  scrollView_->setPagingEnabled(true);
  scrollView_->setClipsToBounds(true);
  addSubview(scrollView_);
  scrollDirection_ = 0;
}

void KRMemoryCycleScrollView::setFetchAllContentViewWithDirection(FetchContentViews fetch) {
  fetch_ = std::move(fetch);
  configContentViews();
  for (const auto& view : contentViews_) scrollView_->addSubview(view);
}

void KRMemoryCycleScrollView::configContentViews() {
  setScrollViewContentDataSource();
  updateContentViewFrame();
  scrollView_->setContentOffset({scrollView_->bounds().width(), 0});
}

void KRMemoryCycleScrollView::setScrollViewContentDataSource() {
  contentViews_.clear();
  if (fetch_) contentViews_ = fetch_(scrollDirection_);
}

void KRMemoryCycleScrollView::updateContentViewFrame() {
  const ui::Size size = bounds().size;
  for (std::size_t i = 0; i < contentViews_.size(); ++i) {
    contentViews_[i]->setFrame(ui::Rect(double(i) * size.width, 0, size.width, size.height));
  }
}

void KRMemoryCycleScrollView::setFrame(const ui::Rect& frame) {
  ui::View::setFrame(frame);
  const ui::Point offset = scrollView_->contentOffset();
  scrollView_->setFrame(bounds());
  scrollView_->setContentSize({bounds().width() * 3, bounds().height()});
  scrollView_->setContentOffset(offset);
  updateContentViewFrame();
}

void KRMemoryCycleScrollView::scorllToNextPage() {
  const ui::Point o = scrollView_->contentOffset();
  scrollView_->setContentOffset({o.x + scrollView_->bounds().width(), o.y}, true);
}

void KRMemoryCycleScrollView::scrollToPreviousPage() {
  const ui::Point o = scrollView_->contentOffset();
  scrollView_->setContentOffset({o.x - scrollView_->bounds().width(), o.y}, true);
}

void KRMemoryCycleScrollView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  const double x = std::trunc(scrollView.contentOffset().x);
  if (x >= 2 * scrollView.frame().width()) {
    scrollDirection_ = 1;
    configContentViews();
  }
  if (x <= 0) {
    scrollDirection_ = -1;
    configContentViews();
  }
}

void KRMemoryCycleScrollView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  scrollView.setContentOffset({scrollView.frame().width(), 0}, true);
}
