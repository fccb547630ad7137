#pragma once

#include "Platform/UI/Views/ActivityIndicatorView.h"
#include "Platform/UI/Lists/ScrollView.h"

#include <functional>

namespace ui {

// A spinner above a scroll view's content that runs an action when the content is pulled down past it and let
// go. While it runs, the scroll view's top inset grows by its height so the spinner stays in sight; stopping
// puts the inset back. It can also be started by code: animated (revealing the spinner) or quietly (the action
// runs, nothing moves), the latter also from any thread.
class PullToRefreshView : public View {
 public:
  using Ptr = std::shared_ptr<PullToRefreshView>;
  using Action = std::function<void()>;

  enum State { StateStopped = 0, StatePulling = 1, StateTriggered = 2, StateLoading = 3 };

  static constexpr double Height = 60;

  // Attaches a view to the scroll view (replacing an earlier one) and returns it; extraTopInset moves the
  // spinner down past a bar that covers the content's top.
  static Ptr addPullToRefreshWithActionHandler(const ScrollView::Ptr& scrollView, Action action,
                                               double extraTopInset = 0);
  // The view attached to a scroll view, if any.
  [[nodiscard]] static Ptr pullToRefreshViewOf(const ScrollView& scrollView);

  ~PullToRefreshView() override;

  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] bool isRefreshing() const { return state_ == StateLoading; }
  [[nodiscard]] const std::shared_ptr<ActivityIndicatorView>& activityIndicatorView() const { return spinner_; }

  // Runs the action unless already running.
  void startRefreshing(bool animated);
  // Any thread: the start happens on the main run loop.
  void triggerRefreshing(bool animated);
  void stopRefreshing();

  void layoutSubviews() override;

 private:
  PullToRefreshView(std::weak_ptr<ScrollView> scrollView, Action action, double extraTopInset);
  void scrolled(ScrollView& scrollView);
  void setState(State state);

  std::weak_ptr<ScrollView> scrollView_;
  Action action_;
  double extraTopInset_ = 0;
  std::shared_ptr<ActivityIndicatorView> spinner_;
  State state_ = StateStopped;
  bool insetRaised_ = false;
  ScrollView::ObserverId observer_ = 0;
};

}  // namespace ui
