#pragma once

#include "Classes/memories/KRMemoryOneDayDataSource.h"

#include "Platform/UI/Lists/TableView.h"

#include <memory>

// A day's list: a table that carries its own one-day source as data source; the screen that shows it is its
// delegate and asks the source for heights and the header.
class KROneDayMemoryTableView final : public ui::TableView {
 public:
  using Ptr = std::shared_ptr<KROneDayMemoryTableView>;
  [[nodiscard]] static Ptr create(const ui::Rect& frame);
  explicit KROneDayMemoryTableView(const ui::Rect& frame);

  [[nodiscard]] const std::shared_ptr<KRMemoryOneDayDataSource>& oneDayDataSource() const { return source_; }

 private:
  std::shared_ptr<KRMemoryOneDayDataSource> source_;
};
