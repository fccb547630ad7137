#pragma once

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <vector>

// A horizontal pager of three pages that never runs out: as soon as the left or right page is fully reached it
// asks its owner for the pages again, lays them out as left, middle and right and jumps back to the middle
// without animation. The owner hands back the same views with new content, so nothing is made per page; the
// pager only reports the direction of the last change (−1 previous, 1 next, 0 none yet).
class KRMemoryCycleScrollView final : public ui::View, public ui::ScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<KRMemoryCycleScrollView>;
  using FetchContentViews = std::function<std::vector<ui::View::Ptr>(int direction)>;

  // Use create: the inner scroll view needs the pager shared as its delegate.
  [[nodiscard]] static Ptr create(const ui::Rect& frame = {});
  explicit KRMemoryCycleScrollView(const ui::Rect& frame);

  [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  [[nodiscard]] int scrollDirection() const { return scrollDirection_; }
  [[nodiscard]] const std::vector<ui::View::Ptr>& contentViews() const { return contentViews_; }

  // Asks the block at once and adds its views to the scroll view; later pages reuse those views.
  void setFetchAllContentViewWithDirection(FetchContentViews fetch);
  void configContentViews();
  void setScrollViewContentDataSource();
  void updateContentViewFrame();
  // Keeps the page: only the sizes follow.
  void setFrame(const ui::Rect& frame);
  void scorllToNextPage();
  void scrollToPreviousPage();

  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

 private:
  void commonInit();

  std::shared_ptr<ui::ScrollView> scrollView_;
  FetchContentViews fetch_;
  int scrollDirection_ = 0;
  std::vector<ui::View::Ptr> contentViews_;
};
