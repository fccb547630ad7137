/*
 * Builds a see-through cell around one centred label and restyles it whenever the font, the
 * highlight colour or the selection changes. Each of these paths ends in applyLook(), which needs
 * the label, so build() must have run first.
 */
#include "Libraries/KRWheelDatePicker/DateFilterCell.h"

#include "Platform/UI/Geometry/AutoresizingMask.h"

DateFilterCell::DateFilterCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier) {}

DateFilterCell::Ptr DateFilterCell::create() {
  auto cell = std::make_shared<DateFilterCell>();
  cell->build();
  return cell;
}

void DateFilterCell::build() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(ui::Color::clear());
  contentView()->setBackgroundColor(ui::Color::clear());
  label_ = std::make_shared<ui::Label>(contentView()->bounds());
  label_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  label_->setTextAlignment(ui::TextAlignment::Center);
  label_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(label_);
  applyLook();
}

void DateFilterCell::setTextFont(const ui::Font& font) {
  textFont_ = font;
  applyLook();
}

void DateFilterCell::setSelectedTextColor(const ui::Color& color) {
  selectedTextColor_ = color;
  applyLook();
}

void DateFilterCell::setSelected(bool selected, bool animated) {
  // The base goes first, because applyLook reads the new state back through isSelected().
  ui::TableViewCell::setSelected(selected, animated);
  applyLook();
}

void DateFilterCell::applyLook() {
  if (isSelected()) {
    // Sized from the stored font, not the label's, so repeated selection does not keep growing it:
    // 11 becomes 12 each time.
    label_->setFont(textFont_.fontWithSize(textFont_.pointSize() + 1));
    label_->setTextColor(selectedTextColor_);
  } else {
    label_->setFont(textFont_);
    label_->setTextColor(ui::Color::darkGray());
  }
}
