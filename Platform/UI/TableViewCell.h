#pragma once

#include "Platform/UI/View.h"

#include <QString>

namespace ui {

enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };

// A row of a table: a view holding a content view that fills it, a reuse identifier and a selection style.
// Subclasses add their views to the content view; a reused cell hears prepareForReuse first.
class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, QString reuseIdentifier = {});

  // Made on first use and kept the size of the cell.
  [[nodiscard]] const View::Ptr& contentView();
  [[nodiscard]] const QString& reuseIdentifier() const { return reuseIdentifier_; }
  [[nodiscard]] TableViewCellStyle style() const { return style_; }
  [[nodiscard]] TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  [[nodiscard]] bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  virtual void prepareForReuse() {}
  void layoutSubviews() override;

 private:
  TableViewCellStyle style_;
  QString reuseIdentifier_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  bool selected_ = false;
  bool highlighted_ = false;
  View::Ptr contentView_;
};

}  // namespace ui
