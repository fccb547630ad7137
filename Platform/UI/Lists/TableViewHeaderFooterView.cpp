#include "Platform/UI/Lists/TableViewHeaderFooterView.h"

namespace ui {

TableViewHeaderFooterView::TableViewHeaderFooterView(const QString& reuseIdentifier)
    : reuseIdentifier_(reuseIdentifier), contentView_(std::make_shared<View>()), textLabel_(std::make_shared<Label>()) {
  setBackgroundColor(Color::colorWithWhite(0.97));
  contentView_->setBackgroundColor(std::nullopt);
  textLabel_->setBackgroundColor(std::nullopt);
  textLabel_->setFont(Font::systemFontOfSize(14));
  textLabel_->setTextColor(Color::darkGray());
}

void TableViewHeaderFooterView::ensureParts() {
  if (!partsAdded_) {
    partsAdded_ = true;
    addSubview(contentView_);
    contentView_->addSubview(textLabel_);
  }
}

void TableViewHeaderFooterView::layoutSubviews() {
  ensureParts();
  const Rect b = bounds();
  contentView_->setFrame({0, 0, b.width(), b.height()});
  textLabel_->setFrame({15, 0, std::max(0.0, b.width() - 30), b.height()});
}

}  // namespace ui
