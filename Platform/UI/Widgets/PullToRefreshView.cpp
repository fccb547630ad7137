/*
 * Runs an action when a scroll view is pulled down far enough and released. An observer on
 * contentOffset feeds scrolled(), which moves the state between stopped, pulling, triggered and
 * loading; setState() drives the spinner and calls the action on entering loading. The owner ends
 * the run with stopRefreshing(), which also takes back the top inset if it was raised. Until then,
 * further scrolling and start requests are ignored.
 */
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include "Platform/Foundation/RunLoop.h"

namespace ui {

PullToRefreshView::PullToRefreshView(std::weak_ptr<ScrollView> scrollView, Action action, double extraTopInset)
    : scrollView_(std::move(scrollView)),
      action_(std::move(action)),
      extraTopInset_(extraTopInset),
      spinner_(std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray)) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
  setAutoresizingMask(AutoresizingFlexibleWidth);
  spinner_->setHidesWhenStopped(true);
}

PullToRefreshView::~PullToRefreshView() {
  if (auto sv = scrollView_.lock()) {
    sv->removeObserver(observer_);
  }
}

PullToRefreshView::Ptr PullToRefreshView::addPullToRefreshWithActionHandler(const ScrollView::Ptr& scrollView,
                                                                            Action action, double extraTopInset) {
  if (!scrollView) {
    return nullptr;
  }
  // The old view's observer is removed here rather than left to its destructor: someone may still
  // hold that view, and it would go on reacting to scrolling.
  if (auto old = pullToRefreshViewOf(*scrollView)) {
    old->removeFromSuperview();
    scrollView->removeObserver(old->observer_);
  }
  Ptr view(new PullToRefreshView(scrollView, std::move(action), extraTopInset));
  // With no extra inset the frame starts at y = -60, just above the content; an extra inset of 20
  // moves it to -40.
  view->setFrame({0, -Height + extraTopInset, scrollView->bounds().width(), Height});
  view->addSubview(view->spinner_);
  scrollView->addSubview(view);
  // A strong capture would let the observer keep this view alive, and the destructor that removes
  // the observer would not run.
  std::weak_ptr<View> weak = view;
  view->observer_ = scrollView->addObserver(QStringLiteral("contentOffset"), [weak](ScrollView& sv) {
    if (auto self = std::static_pointer_cast<PullToRefreshView>(weak.lock())) {
      self->scrolled(sv);
    }
  });
  return view;
}

PullToRefreshView::Ptr PullToRefreshView::pullToRefreshViewOf(const ScrollView& scrollView) {
  for (const auto& v : scrollView.subviews()) {
    if (auto p = std::dynamic_pointer_cast<PullToRefreshView>(v)) {
      return p;
    }
  }
  return nullptr;
}

void PullToRefreshView::layoutSubviews() {
  if (auto sv = scrollView_.lock()) {
    setFrame({0, -Height + extraTopInset_, sv->bounds().width(), Height});
  }
  const Rect b = bounds();
  spinner_->setCenter({b.midX(), b.midY()});
}

void PullToRefreshView::setState(State state) {
  if (state_ == state) {
    return;
  }
  const State previous = state_;
  state_ = state;
  if (state == StateLoading) {
    spinner_->startAnimating();
  } else if (state == StateStopped) {
    spinner_->stopAnimating();
  }
  // state_ is already loading here, so an action that finishes at once may call stopRefreshing()
  // from inside and be heard.
  if (state == StateLoading && previous != StateLoading && action_) {
    // The copy keeps the callable alive even if the action leads to this view being destroyed.
    auto keep = action_;
    keep();
  }
}

void PullToRefreshView::scrolled(ScrollView& sv) {
  if (state_ == StateLoading) {
    return;
  }
  // How far the content is pulled below its resting top.
  const double pulled = -(sv.contentOffset().y + sv.contentInset().top);
  // With a top inset of 64 and an offset of -130 the pull is 66, past the 60 needed, so letting go
  // now would run the action. Easing back to 40 first returns to pulling, and nothing runs.
  if (sv.isDragging()) {
    if (pulled > Height) {
      setState(StateTriggered);
    } else if (pulled > 0) {
      setState(StatePulling);
    } else {
      setState(StateStopped);
    }
    return;
  }
  if (state_ == StateTriggered) {
    // Let go past the threshold: run, keeping the spinner in sight.
    EdgeInsets in = sv.contentInset();
    in.top += Height;
    insetRaised_ = true;
    sv.setContentInset(in);
    // The bounce back now rests with the spinner showing.
    sv.setContentOffset({sv.contentOffset().x, -in.top}, true);
    setState(StateLoading);
  } else if (state_ == StatePulling && pulled <= 0) {
    setState(StateStopped);
  }
}

void PullToRefreshView::startRefreshing(bool animated) {
  auto sv = scrollView_.lock();
  if (!sv || state_ == StateLoading) {
    return;
  }
  if (animated) {
    EdgeInsets in = sv->contentInset();
    in.top += Height;
    // Lets stopRefreshing() lower the inset only when it was raised; a quiet start leaves it
    // alone.
    insetRaised_ = true;
    sv->setContentInset(in);
    sv->setContentOffset({sv->contentOffset().x, -in.top}, true);
  }
  setState(StateLoading);
}

void PullToRefreshView::triggerRefreshing(bool animated) {
  std::weak_ptr<View> weak = sharedView();
  fnd::RunLoop::main().post([weak, animated] {
    if (auto self = std::static_pointer_cast<PullToRefreshView>(weak.lock())) {
      self->startRefreshing(animated);
    }
  });
}

void PullToRefreshView::stopRefreshing() {
  if (state_ != StateLoading) {
    return;
  }
  setState(StateStopped);
  auto sv = scrollView_.lock();
  if (sv && insetRaised_) {
    insetRaised_ = false;
    EdgeInsets in = sv->contentInset();
    in.top -= Height;
    sv->setContentInset(in, true);
    // Content still resting beyond the restored top is brought back, as with an inset of 64 and an
    // offset of -124. If the user has scrolled on or is dragging, the position is left to them.
    if (!sv->isDragging() && sv->contentOffset().y < -in.top) {
      sv->setContentOffset({sv->contentOffset().x, -in.top}, true);
    }
  }
}

}  // namespace ui
