/*
 * Runs a search over a contents controller's view: bar events and taps on the dimming view switch
 * it on or off, and text changes decide whether the results table covers the dimming view.
 * Beginning adds both overlays to the contents view and observes the nearest scroll view around
 * the bar, so that placeOverlays can keep them below it; ending stops the observing and takes them
 * out. The results table is made once and reused, while a new dimming view is made for each
 * search. Callbacks that may run late hold the listener weakly, and its disappearance tells them
 * that the controller is gone.
 */
#include "Platform/UI/SearchDisplayController.h"

#include "Platform/UI/Label.h"
#include "Platform/UI/TapGestureRecognizer.h"
#include "Platform/UI/ViewAnimation.h"
#include "Platform/UI/ViewController.h"

#include <algorithm>

namespace ui {

// The bar's begin, text and cancel events reach the controller through this; it lives exactly as long as the
// controller, so the bar and the dimming view hold it weakly.
class SearchDisplayController::BarListener final : public SearchBarDelegate {
 public:
  explicit BarListener(SearchDisplayController& owner) : owner(owner) {}
  void searchBarTextDidBeginEditing(SearchBar&) override {
    if (!owner.isActive()) {
      owner.setActive(true, true);
    }
  }
  void textDidChange(SearchBar&, const QString& text) override { owner.textDidChange(text); }
  void searchBarCancelButtonClicked(SearchBar&) override { owner.setActive(false, true); }

  SearchDisplayController& owner;
};

// Shows the empty-results line after any reload (the owner's or the controller's) that leaves no rows.
class SearchDisplayController::ResultsTable final : public TableView {
 public:
  explicit ResultsTable(const Rect& frame) : TableView(frame, TableViewStyle::Plain) {}

  // Made hidden, so an unloaded table shows no message; didReloadData then decides its visibility.
  [[nodiscard]] const std::shared_ptr<Label>& noResults() {
    if (!label_) {
      label_ = std::make_shared<Label>(Rect(0, 44, bounds().width(), 44));
      label_->setText(NoResultsText);
      label_->setFont(Font::boldSystemFontOfSize(20));
      label_->setTextColor(Color::gray());
      label_->setTextAlignment(TextAlignment::Center);
      label_->setBackgroundColor(std::nullopt);
      label_->setAutoresizingMask(AutoresizingFlexibleWidth);
      label_->setHidden(true);
      addSubview(label_);
    }
    return label_;
  }

 protected:
  // Rows are summed over all sections, so a table with two empty sections still shows the label,
  // while sections of 0 and 3 rows hide it.
  void didReloadData() override {
    int rows = 0;
    for (int s = 0; s < numberOfSections(); ++s) {
      rows += numberOfRowsInSection(s);
    }
    noResults()->setHidden(rows > 0);
  }

 private:
  std::shared_ptr<Label> label_;
};

SearchDisplayController::SearchDisplayController(SearchBar::Ptr searchBar,
                                                 const std::shared_ptr<ViewController>& contentsController)
    : bar_(std::move(searchBar)), contents_(contentsController), listener_(std::make_shared<BarListener>(*this)) {
  if (bar_) {
    bar_->setDisplayDelegate(listener_);
  }
}

SearchDisplayController::~SearchDisplayController() {
  // The scroll observer captures a bare this, so it must be removed before the controller goes.
  stopFollowing();
  if (dimming_) {
    dimming_->removeFromSuperview();
  }
  // An inactive controller's table may still be fading out; the completion block of that fade
  // holds its own reference and removes it.
  if (results_ && active_) {
    results_->removeFromSuperview();
  }
}

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // Before the table exists only the member is set; searchResultsTableView passes it on when it
  // makes the table.
  if (results_) {
    results_->setDataSource(dataSource_);
  }
}

void SearchDisplayController::setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  resultsDelegate_ = std::move(delegate);
  if (results_) {
    results_->setDelegate(resultsDelegate_);
  }
}

const TableView::Ptr& SearchDisplayController::searchResultsTableView() {
  if (!results_) {
    auto contents = searchContentsController();
    // Asking for the view only if loaded keeps this getter from loading it; placeOverlays sets the
    // real frame when a search begins.
    const Rect frame = contents && contents->isViewLoaded() ? contents->viewIfLoaded()->bounds() : Rect();
    auto table = std::make_shared<ResultsTable>(frame);
    table->setDataSource(dataSource_);
    table->setDelegate(resultsDelegate_);
    (void)table->noResults();
    results_ = table;
  }
  return results_;
}

View::Ptr SearchDisplayController::noResultsLabel() const {
  // The cast holds because searchResultsTableView stores a ResultsTable in results_.
  return results_ ? std::static_pointer_cast<ResultsTable>(results_)->noResults() : nullptr;
}

bool SearchDisplayController::isShowingResults() const {
  return active_ && results_ && results_->superview() && !results_->isHidden();
}

void SearchDisplayController::setActive(bool active, bool animated) {
  if (active == active_) {
    return;
  }
  auto contents = searchContentsController();
  if (active) {
    // With no contents controller there is nowhere to put the overlays, so the search does not
    // begin and the delegate is not told.
    if (!contents) {
      return;
    }
    if (auto d = delegate()) {
      d->searchDisplayControllerWillBeginSearch(*this);
    }
    // Set before the overlays are placed and the text is handled, since placeOverlays and
    // textDidChange return at once while inactive.
    active_ = true;
    if (bar_) {
      bar_->setShowsCancelButton(true, animated);
    }
    const View::Ptr host = contents->view();
    dimming_ = std::make_shared<View>();
    dimming_->setBackgroundColor(Color::colorWithWhite(0, kDimmingAlpha));
    // The recognizer belongs to the dimming view, which can outlive the controller during a
    // closing fade, hence the weak listener instead of this.
    auto tap =
        std::make_shared<TapGestureRecognizer>([weak = std::weak_ptr<BarListener>(listener_)](GestureRecognizer& r) {
          if (auto l = weak.lock(); l && r.state() == GestureRecognizerState::Ended) {
            l->owner.setActive(false, true);
          }
        });
    dimming_->addGestureRecognizer(tap);
    host->addSubview(dimming_);
    const auto& table = searchResultsTableView();
    // Added after the dimming view, the table lies above it and stays hidden until there is text.
    // Its alpha is reset because a closing fade may have left it at 0.
    table->setHidden(true);
    table->setAlpha(1);
    host->addSubview(table);
    // The overlays hang below the bar, wherever the list under it has scrolled it.
    for (auto v = bar_ ? bar_->superview() : nullptr; v; v = v->superview()) {
      if (auto scroll = std::dynamic_pointer_cast<ScrollView>(v)) {
        followed_ = scroll;
        followId_ = scroll->addObserver(QStringLiteral("contentOffset"), [this](ScrollView&) { placeOverlays(); });
        break;
      }
    }
    placeOverlays();
    if (animated) {
      dimming_->setAlpha(0);
      // The block holds the view itself, because ending the search resets dimming_.
      auto dim = dimming_;
      ViewAnimation::animateWithDuration(kFadeDuration, [dim] { dim->setAlpha(1); });
    }
    // Text already in the bar brings up its results at once, without waiting for an edit.
    if (bar_ && !bar_->text().isEmpty()) {
      textDidChange(bar_->text());
    }
    return;
  }

  if (auto d = delegate()) {
    d->searchDisplayControllerWillEndSearch(*this);
  }
  // Cleared before the bar is touched, so that a text change or cancel it reports in response
  // finds the search inactive and does nothing.
  active_ = false;
  stopFollowing();
  if (bar_) {
    bar_->setShowsCancelButton(false, animated);
    bar_->resignFirstResponder();
    bar_->setText(QString());
  }
  // These references keep the views alive through the fade. Resetting dimming_ below lets a search
  // begun meanwhile make its own.
  std::vector<View::Ptr> leaving{dimming_, results_};
  leaving.erase(std::remove(leaving.begin(), leaving.end(), nullptr), leaving.end());
  dimming_.reset();
  if (!animated) {
    for (const auto& v : leaving) {
      v->removeFromSuperview();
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
      [leaving, weak = std::weak_ptr<BarListener>(listener_)](bool) {
        auto l = weak.lock();
        // If the controller is gone, l is null and every leaving view is removed.
        for (const auto& v : leaving) {
          // A search begun again meanwhile keeps its results table.
          if (l && l->owner.isActive() && v == l->owner.results_) {
            continue;
          }
          v->removeFromSuperview();
          // The table is reused, so it must not keep the alpha of 0 from the fade.
          v->setAlpha(1);
        }
      });
}

void SearchDisplayController::textDidChange(const QString& text) {
  if (!active_) {
    return;
  }
  if (text.isEmpty()) {
    showResults(false);
    return;
  }
  auto d = delegate();
  // Without a delegate each change reloads the table; a delegate answering false leaves the rows
  // as they are, and the table is shown either way.
  if (!d || d->shouldReloadTableForSearchString(*this, text)) {
    searchResultsTableView()->reloadData();
  }
  showResults(true);
}

void SearchDisplayController::showResults(bool show) {
  if (results_) {
    results_->setAlpha(1);
    results_->setHidden(!show);
  }
}

// Fits both overlays between the bar's bottom edge and the bottom of the contents view. In a host
// 480 high, a bar ending at 44 leaves an area 436 high; scrolled up by 30 it ends at 14 and leaves
// 466.
void SearchDisplayController::placeOverlays() {
  auto contents = searchContentsController();
  if (!contents || !active_) {
    return;
  }
  const View::Ptr host = contents->view();
  const Rect b = host->bounds();
  double top = b.minY();
  // Converting coordinates needs both views in one window. The first window test matters because
  // two views without a window would compare equal.
  if (bar_ && bar_->window() && bar_->window() == host->window()) {
    top = bar_->convertRectToView(bar_->bounds(), host.get()).maxY();
  }
  // A bar scrolled out above the host gives the overlays its full height, and one below it gives
  // them none.
  top = std::clamp(top, b.minY(), b.maxY());
  const Rect area{b.minX(), top, b.width(), b.maxY() - top};
  if (dimming_) {
    dimming_->setFrame(area);
  }
  if (results_) {
    results_->setFrame(area);
  }
}

void SearchDisplayController::stopFollowing() {
  if (auto scroll = followed_.lock()) {
    scroll->removeObserver(followId_);
  }
  followed_.reset();
  followId_ = 0;
}

}  // namespace ui
