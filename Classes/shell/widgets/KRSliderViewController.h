#pragma once

#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Classes/shell/widgets/KRSliderTitleView.h"

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/TableView.h"

#include <QStringList>

#include <functional>
#include <memory>

// A tab root that shows one page per title side by side in a horizontal pager, with a title switch in its
// navigation bar. Subclasses fill the pager's pages and hear of page changes through didScrollBlock.
class KRSliderViewController : public KRFirstViewController,
                               public ui::ScrollViewDelegate,
                               public KRSliderTitleViewDelegate {
 public:
  using DidScrollBlock = std::function<void(int index)>;

  static constexpr double kPageSeconds = 0.5;

  explicit KRSliderViewController(const QStringList& titles);

  [[nodiscard]] int currentSliderIndex() const { return lastIndex_; }

  // Made on first use.
  [[nodiscard]] const ui::ScrollView::Ptr& wrapScrollView();
  void setWrapScrollView(ui::ScrollView::Ptr pager) { wrapScrollView_ = std::move(pager); }
  [[nodiscard]] const DidScrollBlock& didScrollBlock() const { return didScrollBlock_; }
  void setDidScrollBlock(DidScrollBlock block) { didScrollBlock_ = std::move(block); }
  [[nodiscard]] const std::shared_ptr<KRSliderTitleView>& sliderTitleView() const { return sliderTitleView_; }
  void setSliderTitleView(std::shared_ptr<KRSliderTitleView> view) { sliderTitleView_ = std::move(view); }
  [[nodiscard]] const QStringList& titleArray() const { return titleArray_; }
  void setTitleArray(const QStringList& titles) { titleArray_ = titles; }

  // One page's table under the translucent bar: clear, without separators; only the first page answers the
  // status bar's scroll-to-top, as a tap there must move one list, not all.
  [[nodiscard]] std::shared_ptr<ui::TableView> makePageTable(const std::shared_ptr<ui::TableViewDataSource>& source,
                                                             const std::shared_ptr<ui::TableViewDelegate>& delegate,
                                                             int page, double topInset);

  void viewDidLoad() override;
  void titleViewClickedAtIndex(int index) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  // Restyles the bar, then repaints the switch in the current theme's colour, keeping the page.
  void applySkin() override;

 private:
  int lastIndex_ = 0;
  ui::ScrollView::Ptr wrapScrollView_;
  DidScrollBlock didScrollBlock_;
  std::shared_ptr<KRSliderTitleView> sliderTitleView_;
  QStringList titleArray_;
};
