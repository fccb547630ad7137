/*
 * Shows a comment's layout in a table cell: create() nests the drawing view once, setInfo() swaps
 * the layout and requests redrawing, and layoutSubviews() sizes both views from it.
 */
#include "Classes/notes/KRCommentCell.h"

#include "Platform/UI/Views/Screen.h"

std::shared_ptr<KRCommentCell> KRCommentCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRCommentCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
  cell->setBackgroundColor(ui::Color::clear());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->contentView()->addSubview(cell->modelContentView());
  return cell;
}

void KRCommentCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  comment_ = info ? info->model() : nullptr;
  setModel(comment_);
  KRModelCell::setInfo(info);
  modelContentView()->setNeedsDisplay();
  setNeedsLayout();
}

void KRCommentCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  const double w = ui::Screen::mainScreen().bounds().size.width;
  const auto card = info();
  // Without a layout the height is 0, so the card collapses.
  const double h = card ? card->size().height : 0;
  // The content view keeps the card's side margins; the drawn card itself spans the whole width.
  contentView()->setFrame({10, 0, w - 20, h});
  // The -10 cancels the parent's offset: on a 320-wide screen the parent spans 10 to 310.
  modelContentView()->setFrame({-10, 0, w, h});
}
