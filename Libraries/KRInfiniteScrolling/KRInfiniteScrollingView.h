#pragma once

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/ActivityIndicatorView.h"

#include <array>
#include <functional>
#include <memory>

// Which end of the list a load-more view sits at.
enum : unsigned { KRInfiniteScrollingPositionTop = 0, KRInfiniteScrollingPositionBottom = 1 };

enum : unsigned {
  KRInfiniteScrollingStateStopped = 0,
  // Pulled past the end; loading starts when the finger lets go.
  KRInfiniteScrollingStateTriggered = 1,
  KRInfiniteScrollingStateLoading = 2,
  // Only for setCustomView: every state at once.
  KRInfiniteScrollingStateAll = 10,
};

// The load-more view at one end of a scroll view: a spinner (or a custom view per state) in a 60-point band
// just past the content. Pulling past that end and letting go runs the handler once; the screen stops the view
// when its page is in. It follows the scroll view through offset and size observers while it is shown; the
// scroll view's UIScrollView_KRInfiniteScrolling functions attach, find and show it.
class KRInfiniteScrollingView final : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRInfiniteScrollingView>;
  using Handler = std::function<void()>;

  static constexpr double Height = 60;
  // The top inset a switched-off top view leaves: the navigation bar's height over the list.
  static constexpr double DisabledTopInset = 64;
  // How long the top view ignores an offset above the content after it stops, and after it is shown.
  static constexpr double TopStopPause = 0.2;
  static constexpr double ShowPause = 0.5;

  explicit KRInfiniteScrollingView(const ui::Rect& frame);
  ~KRInfiniteScrollingView() override;

  [[nodiscard]] ui::ActivityIndicatorViewStyle activityIndicatorViewStyle();
  void setActivityIndicatorViewStyle(ui::ActivityIndicatorViewStyle style);

  [[nodiscard]] unsigned state() const { return state_; }
  // Runs the handler on the step from triggered to loading (while enabled); the same state changes nothing.
  void setState(unsigned state);
  [[nodiscard]] unsigned position() const { return position_; }
  void setPosition(unsigned position) { position_ = position; }
  [[nodiscard]] bool enabled() const { return enabled_; }
  // Switching the top view off also puts the top inset at DisabledTopInset at once.
  void setEnabled(bool enabled);
  [[nodiscard]] const Handler& infiniteScrollingHandler() const { return handler_; }
  void setInfiniteScrollingHandler(Handler handler) { handler_ = std::move(handler); }

  // Joins the view on first ask; callers may restyle or recolour it.
  [[nodiscard]] const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView();
  // Custom views for the stopped, triggered and loading states; null where none was set.
  [[nodiscard]] const std::array<ui::View::Ptr, 3>& viewForState() const { return viewForState_; }

  [[nodiscard]] ui::ScrollView::Ptr scrollView() const { return scrollView_.lock(); }
  void setScrollView(std::weak_ptr<ui::ScrollView> scrollView) { scrollView_ = std::move(scrollView); }
  // The scroll view's inset at this view's edge before the view claimed its band.
  [[nodiscard]] double originalTopInset() const { return originalTopInset_; }
  void setOriginalTopInset(double inset) { originalTopInset_ = inset; }
  [[nodiscard]] double originalBottomInset() const { return originalBottomInset_; }
  void setOriginalBottomInset(double inset) { originalBottomInset_ = inset; }
  [[nodiscard]] bool wasTriggeredByUser() const { return wasTriggeredByUser_; }
  void setWasTriggeredByUser(bool on) { wasTriggeredByUser_ = on; }
  [[nodiscard]] bool isObserving() const { return observing_; }

  void startAnimating() { setState(KRInfiniteScrollingStateLoading); }
  void stopAnimating() { setState(KRInfiniteScrollingStateStopped); }
  // As if pulled and let go: the handler runs (while enabled).
  void triggerRefresh();
  // Null clears the slot; KRInfiniteScrollingStateAll fills all three. Shown from the next change of state.
  void setCustomView(const ui::View::Ptr& view, unsigned state);

  // The scroll view moved to this offset.
  void scrollViewDidScroll(const ui::Point& contentOffset);
  // Animates the scroll view's inset at that edge back to the recorded one, or to it plus the band.
  void resetScrollViewContentInsetForPosition(unsigned position);
  void setScrollViewContentInsetForInfiniteScrollingPosition(unsigned position);
  // Over 0.3 s from wherever the inset is now; scrolling goes on meanwhile.
  void setScrollViewContentInset(const ui::EdgeInsets& insets);

  // Shown: unhidden, the band added to the inset and the scroll view observed; hidden: the reverse.
  void setShowsInfiniteScrolling(bool shows);

  void layoutSubviews() override;
  void willMoveToSuperview(const ui::View::Ptr& newSuperview) override;

 private:
  void startObserving(ui::ScrollView& scrollView);
  void stopObserving();
  void followContentSize();
  void animateInsetAtEdge(unsigned position, double extra);
  void centre(ui::View& view);

  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  bool indicatorJoined_ = false;
  unsigned state_ = KRInfiniteScrollingStateStopped;
  unsigned position_ = KRInfiniteScrollingPositionTop;
  bool enabled_ = true;
  Handler handler_;
  std::array<ui::View::Ptr, 3> viewForState_;
  std::weak_ptr<ui::ScrollView> scrollView_;
  double originalTopInset_ = 0;
  double originalBottomInset_ = 0;
  bool wasTriggeredByUser_ = false;
  bool observing_ = false;
  // The scroll view the observers were added to, which may differ from scrollView_ once reassigned.
  std::weak_ptr<ui::ScrollView> observed_;
  ui::ScrollView::ObserverId offsetObserver_ = 0;
  ui::ScrollView::ObserverId sizeObserver_ = 0;
};
