/*
 * Creates a menu row with its separator already in the content view, and on layout moves the icon
 * and title of rows that have an image.
 */
#include "Classes/shell/widgets/KRDropDownCell.h"

#include "Platform/UI/Drawing/Image.h"

KRDropDownCell::Ptr KRDropDownCell::make(ui::TableViewCellStyle style, const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRDropDownCell>(style, reuseIdentifier);
  cell->contentView()->addSubview(cell->sepView_);
  // KRDropDown changes this to centred for the rows it fills.
  cell->textLabel()->setTextAlignment(ui::TextAlignment::Left);
  return cell;
}

KRDropDownCell::KRDropDownCell(ui::TableViewCellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier),
      sepView_(std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("common_separatline")))) {}

void KRDropDownCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const auto& icon = imageView();
  if (!icon->image()) {
    return;
  }
  ui::Rect iconFrame = icon->frame();
  // Added to the frame the base layout leaves, so that call must come first. Without indentation,
  // an icon at x = 15 moves to 20 and the title to 45.
  iconFrame.origin.x += 5 + indentationLevel() * indentationWidth();
  icon->setFrame(iconFrame);
  const auto& label = textLabel();
  ui::Rect labelFrame = label->frame();
  labelFrame.origin.x = iconFrame.origin.x + 25;
  label->setFrame(labelFrame);
}
