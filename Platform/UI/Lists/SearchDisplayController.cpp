/*
 * Searches a list by laying a separate results table over the contents controller's view. The
 * overlay turns the bar's events into setActive() and textDidChange() calls, and the latter
 * decides whether the table reloads and whether it shows. The table is built on first need and
 * reused by later searches. Its data source and delegate are stored here too, so they can be set
 * before it exists.
 */
#include "Platform/UI/Lists/SearchDisplayController.h"

#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Controllers/ViewController.h"

namespace ui {

// Shows the empty-results line after any reload (the owner's or the controller's) that leaves no rows.
class SearchDisplayController::ResultsTable final : public TableView {
 public:
  explicit ResultsTable(const Rect& frame) : TableView(frame, TableViewStyle::Plain) {}

  [[nodiscard]] const std::shared_ptr<Label>& noResults() {
    if (!label_) {
      // Sits one 44-point row down. The width may be 0 if the table has no frame yet; the flexible
      // width lets the line grow with it.
      label_ = std::make_shared<Label>(Rect(0, 44, bounds().width(), 44));
      label_->setText(NoResultsText);
      label_->setFont(Font::boldSystemFontOfSize(20));
      label_->setTextColor(Color::gray());
      label_->setTextAlignment(TextAlignment::Center);
      label_->setBackgroundColor(std::nullopt);
      label_->setAutoresizingMask(AutoresizingFlexibleWidth);
      // Hidden until a reload has counted the rows, so it does not show before the first search.
      label_->setHidden(true);
      addSubview(label_);
    }
    return label_;
  }

 protected:
  void didReloadData() override {
    int rows = 0;
    for (int s = 0; s < numberOfSections(); ++s) {
      // Sections of 0 and 2 rows give 2 and hide the line; no sections, or only empty ones, give 0
      // and show it.
      rows += numberOfRowsInSection(s);
    }
    noResults()->setHidden(rows > 0);
  }

 private:
  std::shared_ptr<Label> label_;
};

SearchDisplayController::SearchDisplayController(SearchBar::Ptr searchBar,
                                                 const std::shared_ptr<ViewController>& contentsController)
    : overlay_(std::move(searchBar),
               {[this] { setActive(true, true); }, [this](const QString& text) { textDidChange(text); },
                [this] { setActive(false, true); }}),
      contents_(contentsController) {}

SearchDisplayController::~SearchDisplayController() = default;

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // A table not built yet picks up the stored source in searchResultsTableView().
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
    // Does not load the contents view just to get a size. An empty frame will do, since the
    // overlay sets the real one when it presents.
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
  // The cast holds because results_ is only ever assigned a ResultsTable.
  return results_ ? std::static_pointer_cast<ResultsTable>(results_)->noResults() : nullptr;
}

void SearchDisplayController::setActive(bool active, bool animated) {
  if (active == active_) {
    return;
  }
  if (active) {
    auto contents = searchContentsController();
    if (!contents) {
      return;
    }
    // Told before the table is asked for, so the delegate can still set the data source here.
    if (auto d = delegate()) {
      d->searchDisplayControllerWillBeginSearch(*this);
    }
    // Must come before the textDidChange() call below, which returns at once while the search is
    // inactive.
    active_ = true;
    overlay_.present(contents->view(), searchResultsTableView(), animated);
    // Text already in the bar takes the same path as typing, including the question to the
    // delegate.
    if (const auto& bar = searchBar(); bar && !bar->text().isEmpty()) {
      textDidChange(bar->text());
    }
    return;
  }
  // The delegate still sees isActive() as true here.
  if (auto d = delegate()) {
    d->searchDisplayControllerWillEndSearch(*this);
  }
  active_ = false;
  overlay_.dismiss(animated);
}

void SearchDisplayController::textDidChange(const QString& text) {
  if (!active_) {
    return;
  }
  if (text.isEmpty()) {
    // Back to the dimming alone. The table is not reloaded and keeps its rows until the next text.
    overlay_.showResults(false);
    return;
  }
  auto d = delegate();
  // A delegate that answers false can reload the table itself later; until then it shows its
  // earlier rows.
  if (!d || d->shouldReloadTableForSearchString(*this, text)) {
    searchResultsTableView()->reloadData();
  }
  overlay_.showResults(true);
}

}  // namespace ui
