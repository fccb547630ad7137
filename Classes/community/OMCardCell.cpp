#include "Classes/community/OMCardCell.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/ImageView.h"

ui::Color OMCardCell::highlight() {
  return KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kHighlightColor")).value_or(ui::Color::lightGray());
}

void OMCardCell::setUpBackgrounds(const ui::Color& background) {
  auto back = std::make_shared<ui::ImageView>();
  back->setBackgroundColor(background);
  setBackgroundView(back);
  auto selected = std::make_shared<ui::ImageView>();
  selected->setBackgroundColor(highlight());
  setSelectedBackgroundView(selected);
}

void OMCardCell::showCard(const std::shared_ptr<KRLayoutInfo>& info) {
  setModel(info ? info->model() : nullptr);
  KRModelCell::setInfo(info);
  if (!joined_) {
    joined_ = true;
    contentView()->addSubview(modelContentView());
  }
  setNeedsLayout();
}

void OMCardCell::placeCard(const ui::Rect& frame) {
  modelContentView()->setFrame(frame);
  if (backgroundView()) backgroundView()->setFrame(frame);
  if (const auto selected = selectedBackgroundView()) selected->setFrame(frame);
}
