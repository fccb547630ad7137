#pragma once

#include "Platform/UI/Lists/TableView.h"

#include <functional>

// A table delegate whose answers are functions. The paged screens hear their pager as scroll view delegate, so
// their tables' rows are answered through this object rather than by the screen itself.
class OMTableDelegateProxy final : public ui::TableViewDelegate {
 public:
  std::function<std::optional<double>(ui::TableView&, const ui::IndexPath&)> height;
  std::function<void(ui::TableView&, const ui::IndexPath&)> select;

  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override {
    return height ? height(tableView, indexPath) : std::nullopt;
  }
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
    if (select) select(tableView, indexPath);
  }
};
