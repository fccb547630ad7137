#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Controls/PageControl.h"
#include "Platform/UI/Lists/ScrollView.h"

#include <cstdint>
#include <vector>

namespace ui {

class IntroPager;

class IntroPagerDelegate {
 public:
  virtual ~IntroPagerDelegate() = default;
  virtual void introDidFinish(IntroPager& intro) {}
  virtual void introDidChangeToPageIndex(IntroPager& intro, int pageIndex) {}
};

// First-run pages side by side in a paging scroll view, with a page control and a skip button; it closes by
// fading out and then tells its delegate.
class IntroPager : public View, public ScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<IntroPager>;

  IntroPager(const Rect& frame, std::vector<View::Ptr> pages);

  void setDelegate(std::weak_ptr<IntroPagerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const std::vector<View::Ptr>& pages() const { return pages_; }
  [[nodiscard]] int currentPageIndex() const { return current_; }
  void setCurrentPageIndex(int index, bool animated);
  [[nodiscard]] const std::shared_ptr<PageControl>& pageControl();
  [[nodiscard]] const std::shared_ptr<Button>& skipButton();
  [[nodiscard]] const ScrollView::Ptr& scrollView();
  // Skip shows only on the last page.
  [[nodiscard]] bool showsSkipButtonOnlyOnLastPage() const { return skipOnlyOnLast_; }
  void setShowsSkipButtonOnlyOnLastPage(bool on);
  [[nodiscard]] bool motionEffectsEnabled() const { return motionEffects_; }
  void setMotionEffectsEnabled(bool on) { motionEffects_ = on; }  // no motion on this platform

  // Added to the view, fading in over the duration (0: at once).
  void showInView(const View::Ptr& view, double duration);
  void hideWithFadeOutDuration(double duration);

  void layoutSubviews() override;
  void scrollViewDidScroll(ScrollView& scrollView) override;

 private:
  void build();
  void updateChrome();

  std::vector<View::Ptr> pages_;
  std::weak_ptr<IntroPagerDelegate> delegate_;
  ScrollView::Ptr scroll_;
  std::shared_ptr<PageControl> pageControl_;
  std::shared_ptr<Button> skip_;
  int current_ = 0;
  bool skipOnlyOnLast_ = false;
  bool motionEffects_ = false;
  bool built_ = false;
  bool finishing_ = false;
};

}  // namespace ui
