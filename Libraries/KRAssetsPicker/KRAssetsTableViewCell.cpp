/*
 * Builds a white table cell whose only added content is an aspect-fitted thumbnail.
 */
#include "Libraries/KRAssetsPicker/KRAssetsTableViewCell.h"

KRAssetsTableViewCell::KRAssetsTableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, reuseIdentifier) {}

std::shared_ptr<KRAssetsTableViewCell> KRAssetsTableViewCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRAssetsTableViewCell>(reuseIdentifier);
  // The constructor leaves the thumbnail null and setUp is private, so a usable cell comes only
  // from create.
  cell->setUp();
  return cell;
}

void KRAssetsTableViewCell::setUp() {
  setOpaque(true);
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  setBackgroundColor(ui::Color::white());
  thumb_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 64, 64});
  thumb_->setContentMode(ui::ContentMode::ScaleAspectFit);
  contentView()->addSubview(thumb_);
}
