#include "Classes/shell/widgets/KRSliderViewController.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Lists/TableView.h"

#include <cmath>

KRSliderViewController::KRSliderViewController(const QStringList& titles) : titleArray_(titles) {}

const ui::ScrollView::Ptr& KRSliderViewController::wrapScrollView() {
  if (!wrapScrollView_) {
    auto pager = std::make_shared<ui::ScrollView>(view()->bounds());
    pager->setDirectionalLockEnabled(true);
    pager->setShowsHorizontalScrollIndicator(false);
    pager->setShowsVerticalScrollIndicator(false);
    pager->setPagingEnabled(true);
    pager->setClipsToBounds(true);
    pager->setScrollsToTop(false);
    pager->setContentInset({});
    pager->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(sharedController()));
    view()->addSubview(pager);
    wrapScrollView_ = std::move(pager);
  }
  return wrapScrollView_;
}

void KRSliderViewController::viewDidLoad() {
  KRFirstViewController::viewDidLoad();
  const auto& pager = wrapScrollView();
  const ui::Size page = pager->bounds().size;
  pager->setContentSize({page.width * titleArray_.size(), page.height});

  sliderTitleView_ = KRSliderTitleView::initWithTitleArray(titleArray_);
  sliderTitleView_->setDelegate(std::dynamic_pointer_cast<KRSliderTitleViewDelegate>(sharedController()));
  navigationItem()->setTitleView(sliderTitleView_);
}

void KRSliderViewController::titleViewClickedAtIndex(int index) {
  if (didScrollBlock_ && index != lastIndex_) {
    lastIndex_ = index;
    didScrollBlock_(index);
  }
  const auto pager = wrapScrollView();
  pager->setUserInteractionEnabled(false);
  const ui::Point target{pager->bounds().size.width * index, pager->contentOffset().y};
  std::weak_ptr<ui::ScrollView> weakPager = pager;
  ui::ViewAnimation::animateWithDuration(
      kPageSeconds, [pager, target] { pager->setContentOffset(target); },
      [weakPager](bool) {
        if (const auto live = weakPager.lock()) live->setUserInteractionEnabled(true);
      });
}

void KRSliderViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  // Table views inside the pages report here too; only the pager turns pages.
  if (dynamic_cast<ui::TableView*>(&scrollView) != nullptr) return;
  const auto& pager = wrapScrollView();
  const double width = pager->bounds().size.width;
  if (width <= 0) return;
  const int index = static_cast<int>(std::trunc(pager->contentOffset().x / width));
  scrollView.setContentOffset({scrollView.bounds().size.width * index, scrollView.contentOffset().y}, true);
  if (sliderTitleView_) sliderTitleView_->sliderToIndex(index);
  if (index != lastIndex_) {
    lastIndex_ = index;
    if (didScrollBlock_) didScrollBlock_(index);
  }
}

void KRSliderViewController::applySkin() {
  KRFirstViewController::applySkin();
  if (!sliderTitleView_) return;
  if (const auto colour = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinNavTitleViewColor"))) {
    sliderTitleView_->setBackgroundColor(*colour);
  }
  sliderTitleView_->sliderToIndex(lastIndex_);
}

std::shared_ptr<ui::TableView> KRSliderViewController::makePageTable(
    const std::shared_ptr<ui::TableViewDataSource>& source, const std::shared_ptr<ui::TableViewDelegate>& delegate,
    int page, double topInset) {
  auto frame = wrapScrollView()->bounds();
  frame.origin = {page * frame.size.width, 0};
  auto table = std::make_shared<ui::TableView>(frame);
  table->setContentInset({topInset, 0, 0, 0});
  table->setScrollIndicatorInsets({topInset, 0, 0, 0});
  table->setDataSource(source);
  table->setDelegate(delegate);
  table->setBackgroundView(nullptr);
  table->setBackgroundColor(ui::Color::clear());
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setScrollsToTop(page == 0);
  return table;
}
