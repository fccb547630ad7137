#pragma once

#include "Platform/UI/Lists/SearchBar.h"
#include "Platform/UI/Lists/SearchOverlay.h"
#include "Platform/UI/Lists/TableView.h"

#include <QString>

#include <memory>

namespace ui {

class SearchDisplayController;
class ViewController;

class SearchDisplayDelegate {
 public:
  virtual ~SearchDisplayDelegate() = default;
  virtual void searchDisplayControllerWillBeginSearch(SearchDisplayController& controller) {}
  virtual void searchDisplayControllerWillEndSearch(SearchDisplayController& controller) {}
  // Typing: whether the results table reloads for the new text.
  [[nodiscard]] virtual bool shouldReloadTableForSearchString(SearchDisplayController& controller,
                                                              const QString& searchString) {
    return true;
  }
};

// Searching a list through a search bar: while the bar is active, the part of the contents controller's view
// below the bar is dimmed (a tap there ends the search), and once there is text a table of results with its own
// data source and delegate covers it instead. The overlays follow the bar when the list under it scrolls.
// Cancel (or ending by code) hides them, closes the keyboard and empties the bar.
class SearchDisplayController final {
 public:
  using Ptr = std::shared_ptr<SearchDisplayController>;

  static constexpr double kDimmingAlpha = SearchOverlay::kDimmingAlpha;
  static constexpr double kFadeDuration = SearchOverlay::kFadeDuration;
  // The platform's own line over an empty results table.
  static inline const QString NoResultsText = QStringLiteral("无结果");

  SearchDisplayController(SearchBar::Ptr searchBar, const std::shared_ptr<ViewController>& contentsController);
  ~SearchDisplayController();
  SearchDisplayController(const SearchDisplayController&) = delete;
  SearchDisplayController& operator=(const SearchDisplayController&) = delete;

  [[nodiscard]] const SearchBar::Ptr& searchBar() const { return overlay_.searchBar(); }
  [[nodiscard]] std::shared_ptr<ViewController> searchContentsController() const { return contents_.lock(); }
  [[nodiscard]] std::shared_ptr<SearchDisplayDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] std::shared_ptr<TableViewDataSource> searchResultsDataSource() const { return dataSource_.lock(); }
  void setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  [[nodiscard]] std::shared_ptr<TableViewDelegate> searchResultsDelegate() const { return resultsDelegate_.lock(); }
  void setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate);
  // Made on first ask, plain, and kept for the controller's life.
  [[nodiscard]] const TableView::Ptr& searchResultsTableView();

  [[nodiscard]] bool isActive() const { return active_; }
  void setActive(bool active) { setActive(active, false); }
  void setActive(bool active, bool animated);

  // Test and layout hooks: the overlays while active, null otherwise.
  [[nodiscard]] View::Ptr dimmingView() const { return overlay_.dimmingView(); }
  [[nodiscard]] bool isShowingResults() const { return overlay_.isShowingResults(); }
  // The empty-results line (a direct subview of the results table), shown over a reloaded table without rows.
  [[nodiscard]] View::Ptr noResultsLabel() const;

 private:
  class ResultsTable;

  void textDidChange(const QString& text);

  SearchOverlay overlay_;
  std::weak_ptr<ViewController> contents_;
  std::weak_ptr<SearchDisplayDelegate> delegate_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> resultsDelegate_;
  TableView::Ptr results_;
  bool active_ = false;
};

}  // namespace ui
