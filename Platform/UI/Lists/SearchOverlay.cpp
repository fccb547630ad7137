/*
 * Lays a dimming view and an optional results view over a host view, from the search bar's lower
 * edge down, and takes them away again. Events from the bar and taps on the dimming go through the
 * listener to the owner's handlers, and the owner answers by calling present() or dismiss().
 * Between those two calls the overlay follows the nearest scroll view around the bar and holds it
 * still. presented_ guards both calls, and presentation_ lets a late fade tell its own search from
 * a newer one.
 */
#include "Platform/UI/Lists/SearchOverlay.h"

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Animation/ViewAnimation.h"

#include <algorithm>
#include <vector>

namespace ui {

// The bar's events reach the owner through this. It lives exactly as long as the overlay, so the bar, the
// dimming's tap and the fades hold it weakly.
class SearchOverlay::BarListener final : public SearchBarDelegate {
 public:
  BarListener(SearchOverlay& overlay, Handlers events) : owner(overlay), handlers(std::move(events)) {}
  void searchBarTextDidBeginEditing(SearchBar&) override {
    // Editing can stop and start again within one search; only the first start counts.
    if (!owner.isPresented() && handlers.begin) {
      handlers.begin();
    }
  }
  void textDidChange(SearchBar&, const QString& text) override {
    if (handlers.textChanged) {
      handlers.textChanged(text);
    }
  }
  void searchBarCancelButtonClicked(SearchBar&) override { end(); }
  // Cancel and a tap on the dimming both end here, so the owner sees one kind of end.
  void end() {
    if (handlers.end) {
      handlers.end();
    }
  }

  SearchOverlay& owner;
  Handlers handlers;
};

SearchOverlay::SearchOverlay(SearchBar::Ptr bar, Handlers handlers)
    : bar_(std::move(bar)), listener_(std::make_shared<BarListener>(*this, std::move(handlers))) {
  if (bar_) {
    bar_->setDisplayDelegate(listener_);
  }
}

SearchOverlay::~SearchOverlay() {
  // The scroll observer captures this, so it has to be removed before the overlay goes.
  stopFollowing();
  if (dimming_) {
    dimming_->removeFromSuperview();
  }
  // After a dismissal the results view is already out or left to the fade's completion, which
  // holds its own reference.
  if (results_ && presented_) {
    results_->removeFromSuperview();
  }
}

void SearchOverlay::present(const View::Ptr& host, const View::Ptr& results, bool animated,
                            std::function<void()> presented) {
  // A second call while presented changes nothing and does not run the new callback.
  if (presented_ || !host) {
    return;
  }
  presented_ = true;
  const std::uint64_t presentation = ++presentation_;
  host_ = host;
  if (bar_) {
    bar_->setShowsCancelButton(true, animated);
  }
  dimming_ = std::make_shared<View>();
  dimming_->setBackgroundColor(Color::colorWithWhite(0, kDimmingAlpha));
  auto tap =
      std::make_shared<TapGestureRecognizer>([weak = std::weak_ptr<BarListener>(listener_)](GestureRecognizer& r) {
        if (auto l = weak.lock(); l && r.state() == GestureRecognizerState::Ended) {
          l->end();
        }
      });
  dimming_->addGestureRecognizer(tap);
  // Added before the results, so that the results view covers the dimming once it is shown.
  host->addSubview(dimming_);
  results_ = results;
  if (results_) {
    results_->setHidden(true);
    // An earlier dismissal may have faded this same view to 0.
    results_->setAlpha(1);
    host->addSubview(results_);
  }
  // Only the nearest enclosing scroll view is followed; the loop stops there.
  for (auto v = bar_ ? bar_->superview() : nullptr; v; v = v->superview()) {
    if (auto scroll = std::dynamic_pointer_cast<ScrollView>(v)) {
      followed_ = scroll;
      followId_ = scroll->addObserver(QStringLiteral("contentOffset"), [this](ScrollView&) { placeOverlays(); });
      // A drag on the bar would scroll the list under the overlays and take the bar, its Cancel with it, out of
      // sight, leaving a search nothing can end. The list holds still until the search ends.
      restoreScrolling_ = scroll->isScrollEnabled();
      scroll->setScrollEnabled(false);
      break;
    }
  }
  placeOverlays();
  if (!animated) {
    if (presented) {
      presented();
    }
    return;
  }
  dimming_->setAlpha(0);
  auto dim = dimming_;
  ViewAnimation::animateWithDuration(
      kFadeDuration, [dim] { dim->setAlpha(1); },
      [weak = std::weak_ptr<BarListener>(listener_), presentation, presented = std::move(presented)](bool) {
        auto l = weak.lock();
        // If search 1 is dismissed and search 2 begins during the first fade, that fade finds
        // number 2 here and stays silent.
        if (l && presented && l->owner.presented_ && l->owner.presentation_ == presentation) {
          presented();
        }
      });
}

void SearchOverlay::dismiss(bool animated, std::function<void()> dismissed) {
  if (!presented_) {
    return;
  }
  // Cleared first, so that a dismiss() or placeOverlays() call set off by the steps below returns
  // at once.
  presented_ = false;
  stopFollowing();
  if (bar_) {
    bar_->setShowsCancelButton(false, animated);
    bar_->resignFirstResponder();
    bar_->setText(QString());
  }
  // The fade works on its own list of views, so they stay alive until it ends even if the overlay
  // does not.
  std::vector<View::Ptr> leaving{dimming_, results_};
  leaving.erase(std::remove(leaving.begin(), leaving.end(), nullptr), leaving.end());
  // The next presentation makes a new dimming while this one may still be fading. The results view
  // stays in results_ because it may be reused.
  dimming_.reset();
  if (!animated) {
    for (const auto& v : leaving) {
      v->removeFromSuperview();
    }
    if (dismissed) {
      dismissed();
    }
    return;
  }
  ViewAnimation::animateWithDuration(
      kFadeDuration,
      [leaving] {
        for (const auto& v : leaving) {
          v->setAlpha(0);
        }
      },
      [leaving, weak = std::weak_ptr<BarListener>(listener_), dismissed = std::move(dismissed)](bool) {
        auto l = weak.lock();
        for (const auto& v : leaving) {
          // A search presented again meanwhile keeps its results view.
          if (l && l->owner.presented_ && v == l->owner.results_) {
            continue;
          }
          v->removeFromSuperview();
          // Put back to opaque so that the view is visible wherever it is used next.
          v->setAlpha(1);
        }
        // With the listener gone the owner is gone too, and the callback may point into it.
        if (l && dismissed) {
          dismissed();
        }
      });
}

void SearchOverlay::showResults(bool show) {
  if (results_) {
    results_->setAlpha(1);
    results_->setHidden(!show);
  }
}

bool SearchOverlay::isShowingResults() const {
  // The superview test covers a results view that something else has taken out of the host.
  return presented_ && results_ && results_->superview() && !results_->isHidden();
}

void SearchOverlay::placeOverlays() {
  auto host = host_.lock();
  if (!host || !presented_) {
    return;
  }
  const Rect b = host->bounds();
  double top = b.minY();
  // The bar's position means something to the host only within the same window; otherwise the
  // overlays cover the whole host.
  if (bar_ && bar_->window() && bar_->window() == host->window()) {
    top = bar_->convertRectToView(bar_->bounds(), host.get()).maxY();
  }
  // In a host running from 0 to 600, a bar ending at 108 leaves an area 492 high. One scrolled off
  // to -20 gives the full 600, and one ending at 700 gives height 0.
  top = std::clamp(top, b.minY(), b.maxY());
  const Rect area{b.minX(), top, b.width(), b.maxY() - top};
  if (dimming_) {
    dimming_->setFrame(area);
  }
  if (results_) {
    results_->setFrame(area);
  }
}

void SearchOverlay::stopFollowing() {
  if (auto scroll = followed_.lock()) {
    scroll->removeObserver(followId_);
    scroll->setScrollEnabled(restoreScrolling_);
  }
  // Makes a second call harmless: the destructor runs this again after a dismissal and must not
  // touch the list's scrolling then.
  followed_.reset();
  followId_ = 0;
}

}  // namespace ui
