#pragma once

#include "Platform/UI/Lists/SearchBar.h"
#include "Platform/UI/Lists/SearchOverlay.h"

#include <memory>

namespace ui {

class NavigationController;
class SearchController;
class ViewController;

class SearchControllerDelegate {
 public:
  virtual ~SearchControllerDelegate() = default;
  virtual void willPresentSearchController(SearchController& searchController) {}
  virtual void didPresentSearchController(SearchController& searchController) {}
  virtual void willDismissSearchController(SearchController& searchController) {}
  virtual void didDismissSearchController(SearchController& searchController) {}
};

class SearchResultsUpdating {
 public:
  virtual ~SearchResultsUpdating() = default;
  // When the search becomes active and whenever the bar's text changes while it is.
  virtual void updateSearchResultsForSearchController(SearchController& searchController) = 0;
};

// Searching through a bar of its own and a results controller. The search becomes active when the bar begins
// editing and is presented over the nearest controller, from the bar's own up through its parents, that
// defines the presentation context (or the window's root): the part of that controller's view below the bar is
// dimmed, and the results controller's view covers it once the bar holds text. Meanwhile the navigation bar
// over the bar's screen steps aside, so that a bar scrolled up under it stays in reach. Cancel or a tap on the
// dimming dismisses the search, closing the keyboard and emptying the bar.
class SearchController final {
 public:
  using Ptr = std::shared_ptr<SearchController>;

  static constexpr double kFadeDuration = SearchOverlay::kFadeDuration;

  // The results controller may be null: the search then only dims.
  explicit SearchController(std::shared_ptr<ViewController> searchResultsController);
  ~SearchController();
  SearchController(const SearchController&) = delete;
  SearchController& operator=(const SearchController&) = delete;

  // Zero-sized but for the bar's own height until a table header or layout gives it a width.
  [[nodiscard]] const SearchBar::Ptr& searchBar() const { return overlay_.searchBar(); }
  [[nodiscard]] const std::shared_ptr<ViewController>& searchResultsController() const { return results_; }
  [[nodiscard]] std::shared_ptr<SearchControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] std::shared_ptr<SearchResultsUpdating> searchResultsUpdater() const { return updater_.lock(); }
  void setSearchResultsUpdater(std::weak_ptr<SearchResultsUpdating> updater) { updater_ = std::move(updater); }

  [[nodiscard]] bool isActive() const { return active_; }
  void setActive(bool active) { setActive(active, false); }
  void setActive(bool active, bool animated);

  // The screen that holds the bar passes on its appearance. A screen pushed over it mid-search gets back the
  // navigation bar the search set aside (its way back); the search sets the bar aside again when the bar's
  // screen returns, still searching.
  void barControllerWillDisappear(bool animated);
  void barControllerWillAppear(bool animated);

  // Test and layout hooks: the dimming while active, null otherwise; whether the results view is up.
  [[nodiscard]] View::Ptr dimmingView() const { return overlay_.dimmingView(); }
  [[nodiscard]] bool isShowingResults() const { return overlay_.isShowingResults(); }

 private:
  // The controller whose view holds the bar.
  [[nodiscard]] std::shared_ptr<ViewController> barController() const;
  [[nodiscard]] std::shared_ptr<ViewController> presentationContext() const;
  void textDidChange(const QString& text);
  void updateSearchResults();

  // Before the overlay, so that the results controller still hears its view leave when the search goes.
  std::shared_ptr<ViewController> results_;
  SearchOverlay overlay_;
  std::weak_ptr<SearchControllerDelegate> delegate_;
  std::weak_ptr<SearchResultsUpdating> updater_;
  // Set only when this search hid the bar, so that a bar hidden before stays hidden.
  std::weak_ptr<NavigationController> hidNavigationBar_;
  // The bar hidden by this search is back for a screen pushed over the bar's.
  bool barLent_ = false;
  bool active_ = false;
};

}  // namespace ui
