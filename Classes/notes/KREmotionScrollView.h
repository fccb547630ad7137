#pragma once

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <vector>

// The emoticon keyboard's circular pager: three page views side by side, the middle one always the current
// page. Scrolled a whole page either way, it moves to the next or previous page (running round at the ends),
// asks for the three views again and puts the middle one back in sight. It is its own scroll delegate.
class KREmotionScrollView final : public ui::ScrollView, public ui::ScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<KREmotionScrollView>;
  // The views of the previous, current and next page, in that order.
  using FetchContentViews = std::function<std::vector<ui::View::Ptr>(int previous, int current, int next)>;

  [[nodiscard]] static Ptr create(const ui::Rect& frame);
  explicit KREmotionScrollView(const ui::Rect& frame) : ui::ScrollView(frame) {}

  [[nodiscard]] int currentPageIndex() const { return currentPageIndex_; }
  void setCurrentPageIndex(int index) { currentPageIndex_ = index; }
  [[nodiscard]] int totalPageCount() const { return totalPageCount_; }
  [[nodiscard]] const std::vector<ui::View::Ptr>& contentViews() const { return contentViews_; }

  // Told the current page whenever the pager comes to rest on one.
  void setDidScrolled(std::function<void(int page)> block) { didScrolled_ = std::move(block); }
  void setFetchAllContentViewAtIndex(FetchContentViews block) { fetchAllContentViewAtIndex_ = std::move(block); }
  // Asks for the page count at once and, when there are pages, lays them out.
  void setTotalPagesCount(const std::function<int()>& block);

  void configContentViews();
  // -1 is the last page, one past the last is the first; any other index stays.
  [[nodiscard]] int getValidNextPageIndexWithPageIndex(int index) const;

  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

 private:
  int currentPageIndex_ = 0;
  int totalPageCount_ = 0;
  bool reconfiguring_ = false;
  std::vector<ui::View::Ptr> contentViews_;
  std::function<void(int)> didScrolled_;
  FetchContentViews fetchAllContentViewAtIndex_;
};
