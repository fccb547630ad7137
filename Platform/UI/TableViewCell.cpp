/*
 * Stores a row's state and builds its content view lazily, so a cell whose content view is never
 * asked for has none to lay out.
 */
#include "Platform/UI/TableViewCell.h"

namespace ui {

TableViewCell::TableViewCell(TableViewCellStyle style, QString reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}

const View::Ptr& TableViewCell::contentView() {
  if (!contentView_) {
    contentView_ = std::make_shared<View>(bounds());
    addSubview(contentView_);
  }
  return contentView_;
}

// Only records the flag; a subclass that shows selection or animates it overrides this.
void TableViewCell::setSelected(bool selected, bool /*animated*/) { selected_ = selected; }

void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) { highlighted_ = highlighted; }

void TableViewCell::layoutSubviews() {
  if (contentView_) contentView_->setFrame(bounds());
}

}  // namespace ui
