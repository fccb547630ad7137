#pragma once

#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <vector>

// An endless carousel of pages in three recycled slots (previous, current, next): the inner scroll view rests on
// the middle slot, and a move to either side shifts the current index (wrapping around) and rebuilds the slots.
// A repeating timer turns one page every animationDuration seconds; it starts paused, a drag pauses it, and
// resume() restarts it after a full period.
class OMCycleScrollView final : public ui::View,
                                public ui::ScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<OMCycleScrollView>;
  using ContentViews = std::function<std::vector<ui::View::Ptr>(int previous, int current, int next)>;
  using TapAction = std::function<void(int index)>;

  [[nodiscard]] static Ptr make(const ui::Rect& frame);

  [[nodiscard]] const ui::ScrollView::Ptr& scrollView() const { return scrollView_; }
  [[nodiscard]] double animationDuration() const { return animationDuration_; }
  // Above 0: replaces the timer with a paused one of that period.
  void setAnimationDuration(double seconds);
  [[nodiscard]] const std::shared_ptr<fnd::Timer>& animationTimer() const { return animationTimer_; }
  void pause();
  // The next turn comes animationDuration seconds from now.
  void resume();
  [[nodiscard]] int totalPageCount() const { return totalPageCount_; }
  [[nodiscard]] int currentPageIndex() const { return currentPageIndex_; }
  // Asks the count once; with pages, builds the slots and resumes the timer.
  void setTotalPagesCount(const std::function<int()>& count);
  void setFetchAllContentViewAtIndex(ContentViews block) { fetchAllContentViewAtIndex_ = std::move(block); }
  void setTapActionBlock(TapAction block) { tapActionBlock_ = std::move(block); }
  // Hears every change of the current index (the cover cell's page control follows it).
  void setPageChanged(std::function<void(int)> block) { pageChanged_ = std::move(block); }
  [[nodiscard]] const std::vector<ui::View::Ptr>& contentViews() const { return contentViews_; }
  [[nodiscard]] int validNextPageIndex(int index) const;
  void configContentViews();
  // What a tap on the middle slot does.
  void contentViewTapAction();

  void layoutSubviews() override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

 private:
  explicit OMCycleScrollView(const ui::Rect& frame);
  void setCurrent(int index);
  [[nodiscard]] std::weak_ptr<OMCycleScrollView> weakSelf();
  void timerFired();

  ui::ScrollView::Ptr scrollView_;
  double animationDuration_ = 0;
  std::shared_ptr<fnd::Timer> animationTimer_;
  int totalPageCount_ = 0;
  int currentPageIndex_ = 0;
  ContentViews fetchAllContentViewAtIndex_;
  TapAction tapActionBlock_;
  std::function<void(int)> pageChanged_;
  std::vector<ui::View::Ptr> contentViews_;
  bool configuring_ = false;
};
