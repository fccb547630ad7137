#pragma once

#include "Classes/community/groves/OMTreeSearchDataSource.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Platform/UI/Lists/SearchController.h"

#include <functional>
#include <memory>

// The tree search over a list: a 44-point bar as the list's header and a results table presented over the
// screen. Typing does not search; the keyboard's search button does, with the text trimmed of spaces and tabs
// (nothing for blanks only); emptying the text or cancelling clears the results. The results table pages through
// its load-more view.
class OMTreeSearchHeader final : public ui::SearchBarDelegate,
                                 public ui::SearchControllerDelegate,
                                 public ui::SearchResultsUpdating,
                                 public std::enable_shared_from_this<OMTreeSearchHeader> {
 public:
  static constexpr double kBarHeight = 44;

  // The bar becomes the list's header; the screen defines the presentation context.
  [[nodiscard]] static std::shared_ptr<OMTreeSearchHeader> make(const std::shared_ptr<ui::ViewController>& screen,
                                                                const std::shared_ptr<ui::TableView>& list);

  [[nodiscard]] const std::shared_ptr<ui::SearchController>& searchController() const { return searchController_; }
  [[nodiscard]] const std::shared_ptr<ui::TableView>& searchResultTableView() const { return results_->tableView(); }
  [[nodiscard]] const std::shared_ptr<OMTreeSearchDataSource>& groveSearchDataSource() const { return source_; }
  // Told true when the search is presented and false when it goes.
  void setSearchingChanged(std::function<void(bool)> block) { searchingChanged_ = std::move(block); }

  [[nodiscard]] static QString trimmed(const QString& text);
  void search(const QString& text);
  void clearSearchResult();
  void searchBarSearchMore();

  void textDidChange(ui::SearchBar& searchBar, const QString& searchText) override;
  void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;
  void willPresentSearchController(ui::SearchController& searchController) override;
  void willDismissSearchController(ui::SearchController& searchController) override;
  void updateSearchResultsForSearchController(ui::SearchController& searchController) override {}

 private:
  std::shared_ptr<KRTableViewController> results_;
  std::shared_ptr<ui::SearchController> searchController_;
  std::shared_ptr<OMTreeSearchDataSource> source_;
  std::weak_ptr<ui::TableView> list_;
  std::function<void(bool)> searchingChanged_;
};
