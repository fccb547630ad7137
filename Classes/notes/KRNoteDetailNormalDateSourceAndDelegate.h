/*
 * Declares the two-section table source for a note that is shown as one card.
 */
#pragma once

#include "Classes/notes/KRNoteDetailDataSourceAndDelegate.h"

// An ordinary note's detail: its card, then its comments.
class KRNoteDetailNormalDateSourceAndDelegate final : public KRNoteDetailDataSourceAndDelegate {
 public:
  // Must name the section that the .cpp fills from comments(), because the screen inserts new rows
  // there by this number; another value would break the row counts.
  [[nodiscard]] int indexSectionOfComment() const override { return 1; }
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
};
