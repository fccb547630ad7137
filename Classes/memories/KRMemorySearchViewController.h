/*
 * Holds the state of a paged search next to the table methods that draw it. searchNoteWithText
 * appends laid-out cards to results_, from which the row count, cells, heights and taps are
 * answered. textDidChange starts the list over, and loadMoreData continues it until reachToBottom_
 * is set.
 */
#pragma once

#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/UI/Lists/SearchBar.h"

#include <memory>
#include <vector>

// Finds notes by their text in the local store while the user types, newest first, ten at a time.
class KRMemorySearchViewController final : public KRSecondTableViewController, public ui::SearchBarDelegate {
 public:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  [[nodiscard]] const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
  [[nodiscard]] const std::vector<std::shared_ptr<KRLayoutInfo>>& resultArray() const { return results_; }
  [[nodiscard]] bool reachToBottom() const { return reachToBottom_; }

  // Pages count from 0. The page is added after the cards already held, so a new search has to
  // clear them first.
  void searchNoteWithText(const QString& text, int page);
  void loadMoreData();

  void textDidChange(ui::SearchBar& searchBar, const QString& text) override;
  void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void setLoadMoreEnabled(bool enabled);

  // Null until viewDidLoad creates it.
  std::shared_ptr<ui::SearchBar> searchBar_;
  // Its size also decides which page loadMoreData asks for.
  std::vector<std::shared_ptr<KRLayoutInfo>> results_;
  bool reachToBottom_ = false;
  // Set at the first appearance and not cleared, so the keyboard is opened just that once.
  bool appeared_ = false;
};
