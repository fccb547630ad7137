/*
 * Builds a theme cell from a preview image, a title and a bordered label, and places them by hand
 * whenever the cell is laid out. Fonts, border and colours are set once in the constructor,
 * create() attaches the parts, and the texts and image are left to whoever fills the cell.
 */
#include "Classes/shell/KRThemeCollectionViewCell.h"

#include "Classes/shell/services/KRSkinManager.h"

#include <algorithm>

KRThemeCollectionViewCell::Ptr KRThemeCollectionViewCell::create(const ui::Rect& frame) {
  auto cell = std::make_shared<KRThemeCollectionViewCell>(frame);
  const auto& content = cell->contentView();
  content->addSubview(cell->themePreview_);
  content->addSubview(cell->themeName_);
  content->addSubview(cell->applyLabel_);
  cell->setNeedsLayout();
  return cell;
}

KRThemeCollectionViewCell::KRThemeCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame),
      themePreview_(std::make_shared<ui::ImageView>()),
      themeName_(std::make_shared<ui::Label>()),
      applyLabel_(std::make_shared<ui::Label>()) {
  setBackgroundColor(ui::Color::white());
  themePreview_->setContentMode(ui::ContentMode::ScaleAspectFill);
  themePreview_->setClipsToBounds(true);
  themeName_->setFont(ui::Font::systemFontOfSize(ui::Font::systemFontSize()));
  themeName_->setBackgroundColor(std::nullopt);
  applyLabel_->setFont(ui::Font::systemFontOfSize(12));
  applyLabel_->setTextAlignment(ui::TextAlignment::Center);
  applyLabel_->setBackgroundColor(std::nullopt);
  const auto& layer = applyLabel_->layer();
  layer->setCornerRadius(2);
  layer->setBorderWidth(0.5);
  // The lookup returns an optional, so the border colour is set only when the skin manager knows
  // the key.
  if (const auto flag = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kFeedTextFlagColor"))) {
    layer->setBorderColor(*flag);
  }
}

void KRThemeCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const ui::Size size = contentView()->bounds().size;
  // In a cell lower than the strip, the strip starts at 0 and takes the whole height, leaving the
  // preview with no height instead of a negative one.
  const double stripTop = std::max(0.0, size.height - kStripHeight);
  themePreview_->setFrame({0, 0, size.width, stripTop});
  // Three margins are taken off: left of the title, between title and label, and right of the
  // label. At width 150 the title runs from 8 to 90 (150 - 24 - 44 = 82 wide) and the label starts
  // at 98. In a cell 120 high the strip starts at 90 and the label at 95.
  themeName_->setFrame({kSideMargin, stripTop, std::max(0.0, size.width - 3 * kSideMargin - kApplyWidth),
                        size.height - stripTop});
  applyLabel_->setFrame({size.width - kSideMargin - kApplyWidth, stripTop + (size.height - stripTop - kApplyHeight) / 2,
                         kApplyWidth, kApplyHeight});
}
