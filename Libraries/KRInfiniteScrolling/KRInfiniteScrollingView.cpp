#include "Libraries/KRInfiniteScrolling/KRInfiniteScrollingView.h"

#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Foundation/DispatchQueue.h"

#include <cmath>

namespace {

// The pause is the scroll view's, so it is lifted even when this view has gone meanwhile.
void liftTopTriggerPauseAfter(const ui::ScrollView::Ptr& scrollView, double seconds) {
  std::weak_ptr<ui::ScrollView> weak = scrollView;
  fnd::DispatchQueue::mainQueue()->after(seconds, [weak] {
    if (auto sv = weak.lock()) {
      UIScrollView_KRInfiniteScrolling::setTopTriggerPaused(*sv, false);
    }
  });
}

}  // namespace

KRInfiniteScrollingView::KRInfiniteScrollingView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
  setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
  indicator_->setActivityIndicatorViewStyle(ui::ActivityIndicatorViewStyle::Gray);
}

KRInfiniteScrollingView::~KRInfiniteScrollingView() { stopObserving(); }

const std::shared_ptr<ui::ActivityIndicatorView>& KRInfiniteScrollingView::activityIndicatorView() {
  // A view cannot take subviews before it is owned, so the spinner joins on the first ask after that.
  if (!indicatorJoined_ && !weak_from_this().expired()) {
    indicatorJoined_ = true;
    addSubview(indicator_);
  }
  return indicator_;
}

ui::ActivityIndicatorViewStyle KRInfiniteScrollingView::activityIndicatorViewStyle() {
  return activityIndicatorView()->activityIndicatorViewStyle();
}

void KRInfiniteScrollingView::setActivityIndicatorViewStyle(ui::ActivityIndicatorViewStyle style) {
  activityIndicatorView()->setActivityIndicatorViewStyle(style);
}

void KRInfiniteScrollingView::setState(unsigned state) {
  if (state == state_) {
    return;
  }
  const unsigned previous = state_;
  state_ = state;
  for (const auto& custom : viewForState_) {
    if (custom) {
      custom->removeFromSuperview();
    }
  }
  const ui::View::Ptr custom = state < viewForState_.size() ? viewForState_[state] : nullptr;
  if (custom) {
    addSubview(custom);
    centre(*custom);
  } else {
    const auto& indicator = activityIndicatorView();
    centre(*indicator);
    if (state == KRInfiniteScrollingStateTriggered || state == KRInfiniteScrollingStateLoading) {
      indicator->startAnimating();
    } else if (state == KRInfiniteScrollingStateStopped) {
      indicator->stopAnimating();
      auto sv = scrollView();
      if (position_ == KRInfiniteScrollingPositionTop && sv) {
        // A list resting above its first row would otherwise trigger again on the next scroll.
        UIScrollView_KRInfiniteScrolling::setTopTriggerPaused(*sv, true);
        liftTopTriggerPauseAfter(sv, TopStopPause);
      }
    }
  }
  if (previous == KRInfiniteScrollingStateTriggered && state == KRInfiniteScrollingStateLoading && handler_ &&
      enabled_) {
    // A copy: the handler may replace itself or drop this view.
    const Handler handler = handler_;
    handler();
  }
}

void KRInfiniteScrollingView::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled && position_ == KRInfiniteScrollingPositionTop) {
    if (auto sv = scrollView()) {
      ui::EdgeInsets in = sv->targetContentInset();
      in.top = DisabledTopInset;
      sv->setContentInset(in);
    }
  }
}

void KRInfiniteScrollingView::triggerRefresh() {
  setState(KRInfiniteScrollingStateTriggered);
  setState(KRInfiniteScrollingStateLoading);
}

void KRInfiniteScrollingView::setCustomView(const ui::View::Ptr& view, unsigned state) {
  if (state == KRInfiniteScrollingStateAll) {
    viewForState_.fill(view);
  } else if (state < viewForState_.size()) {
    viewForState_[state] = view;
  }
}

void KRInfiniteScrollingView::scrollViewDidScroll(const ui::Point& contentOffset) {
  auto sv = scrollView();
  if (!sv || state_ == KRInfiniteScrollingStateLoading || !enabled_) {
    return;
  }
  const double y = contentOffset.y;
  const bool dragging = sv->isDragging();
  if (!dragging && state_ == KRInfiniteScrollingStateTriggered) {
    setState(KRInfiniteScrollingStateLoading);  // let go past the end
    return;
  }
  if (position_ == KRInfiniteScrollingPositionTop) {
    // No finger needed here: a bounce past the top triggers too.
    if (y < 0 && state_ == KRInfiniteScrollingStateStopped &&
        !UIScrollView_KRInfiniteScrolling::topTriggerPaused(*sv)) {
      setState(KRInfiniteScrollingStateTriggered);
    } else if (y > 0 && state_ == KRInfiniteScrollingStateTriggered) {
      setState(KRInfiniteScrollingStateStopped);
    }
    return;
  }
  // The end of the content, insets not counted: a list shorter than its view has it below zero.
  const double threshold = sv->contentSize().height - sv->bounds().height();
  if (y > threshold && state_ == KRInfiniteScrollingStateStopped && dragging) {
    setState(KRInfiniteScrollingStateTriggered);
  } else if (y < threshold && state_ == KRInfiniteScrollingStateTriggered) {
    setState(KRInfiniteScrollingStateStopped);
  }
}

void KRInfiniteScrollingView::resetScrollViewContentInsetForPosition(unsigned position) {
  animateInsetAtEdge(position, 0);
}

void KRInfiniteScrollingView::setScrollViewContentInsetForInfiniteScrollingPosition(unsigned position) {
  animateInsetAtEdge(position, Height);
}

void KRInfiniteScrollingView::animateInsetAtEdge(unsigned position, double extra) {
  auto sv = scrollView();
  if (!sv) {
    return;
  }
  // From where a running inset animation is heading, so the other edge's change is not undone.
  ui::EdgeInsets in = sv->targetContentInset();
  if (position == KRInfiniteScrollingPositionTop) {
    in.top = originalTopInset_ + extra;
  } else {
    in.bottom = originalBottomInset_ + extra;
  }
  setScrollViewContentInset(in);
}

void KRInfiniteScrollingView::setScrollViewContentInset(const ui::EdgeInsets& insets) {
  if (auto sv = scrollView()) {
    sv->setContentInset(insets, true);
  }
}

void KRInfiniteScrollingView::setShowsInfiniteScrolling(bool shows) {
  setHidden(!shows);
  if (!shows) {
    if (observing_) {
      stopObserving();
      resetScrollViewContentInsetForPosition(position_);
    }
    return;
  }
  auto sv = scrollView();
  if (observing_ || !sv) {
    return;
  }
  UIScrollView_KRInfiniteScrolling::setTopTriggerPaused(*sv, true);
  startObserving(*sv);
  setScrollViewContentInsetForInfiniteScrollingPosition(position_);
  setNeedsLayout();
  layoutIfNeeded();
  followContentSize();
  // The inset just grew, which must not count as a pull past the top.
  liftTopTriggerPauseAfter(sv, ShowPause);
}

void KRInfiniteScrollingView::startObserving(ui::ScrollView& scrollView) {
  std::weak_ptr<KRInfiniteScrollingView> weak = std::static_pointer_cast<KRInfiniteScrollingView>(sharedView());
  offsetObserver_ = scrollView.addObserver(QStringLiteral("contentOffset"), [weak](ui::ScrollView& sv) {
    if (auto self = weak.lock()) {
      self->scrollViewDidScroll(sv.contentOffset());
    }
  });
  sizeObserver_ = scrollView.addObserver(QStringLiteral("contentSize"), [weak](ui::ScrollView&) {
    if (auto self = weak.lock()) {
      self->setNeedsLayout();
      self->layoutIfNeeded();
      self->followContentSize();
    }
  });
  observed_ = std::static_pointer_cast<ui::ScrollView>(scrollView.sharedView());
  observing_ = true;
}

void KRInfiniteScrollingView::stopObserving() {
  if (!observing_) {
    return;
  }
  observing_ = false;
  if (auto sv = observed_.lock()) {
    sv->removeObserver(offsetObserver_);
    sv->removeObserver(sizeObserver_);
  }
  observed_.reset();
}

void KRInfiniteScrollingView::followContentSize() {
  auto sv = scrollView();
  if (!sv) {
    return;
  }
  const double y = position_ == KRInfiniteScrollingPositionTop ? -Height : sv->contentSize().height;
  setFrame(ui::Rect(0, y, bounds().width(), Height));
}

void KRInfiniteScrollingView::centre(ui::View& view) {
  const ui::Size own = bounds().size;
  const ui::Size size = view.bounds().size;
  view.setFrame(ui::Rect(std::round((own.width - size.width) / 2), std::round((own.height - size.height) / 2),
                         size.width, size.height));
}

void KRInfiniteScrollingView::layoutSubviews() {
  const ui::View::Ptr custom = state_ < viewForState_.size() ? viewForState_[state_] : nullptr;
  if (custom && custom->superview().get() == this) {
    centre(*custom);
  } else {
    centre(*activityIndicatorView());
  }
}

void KRInfiniteScrollingView::willMoveToSuperview(const ui::View::Ptr& newSuperview) {
  if (!newSuperview && !isHidden()) {
    stopObserving();
  }
}
