#pragma once

#include "Platform/UI/Lists/TableView.h"

// One wheel column: a bare plain table (no separators, no indicator, see-through).
class DatePickerTableView final : public ui::TableView {
 public:
  using Ptr = std::shared_ptr<DatePickerTableView>;
  explicit DatePickerTableView(const ui::Rect& frame);
};
