#include "Classes/memories/KRMemoryFavoriteEmptyCell.h"

KRMemoryFavoriteEmptyCell::KRMemoryFavoriteEmptyCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<KRMemoryFavoriteEmptyCell> KRMemoryFavoriteEmptyCell::create() {
  auto cell = std::make_shared<KRMemoryFavoriteEmptyCell>();
  cell->setBackgroundColor(ui::Color::clear());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->textLabel()->setText(QStringLiteral("还没有纪念日,点右上角添加一个吧"));
  cell->textLabel()->setTextColor(ui::Color::lightGray());
  cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
  return cell;
}
