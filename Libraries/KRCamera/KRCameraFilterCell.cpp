#include "Libraries/KRCamera/KRCameraFilterCell.h"

#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/TextFit.h"

std::shared_ptr<KRCameraFilterCell> KRCameraFilterCell::create(const ui::Rect& frame) {
  auto cell = std::make_shared<KRCameraFilterCell>(frame);
  const double w = frame.width();
  const double h = frame.height();
  cell->setBackgroundColor(ui::Color(16 / 255.0, 16 / 255.0, 16 / 255.0, 1));
  auto container = std::make_shared<ui::View>(ui::Rect(0, 1, w - 1, h - 2));
  container->setBackgroundColor(ui::Color::black());
  cell->label_ = std::make_shared<ui::Label>(ui::Rect(0, h - 18, w, 8));
  cell->label_->setFont(ui::Font::systemFontOfSize(9));
  cell->label_->setFrame(ui::TextFit::lineBox(cell->label_->frame(), cell->label_->font()));
  cell->label_->setTextAlignment(ui::TextAlignment::Center);
  cell->label_->setTextColor(ui::Color::white());
  cell->label_->setBackgroundColor(ui::Color::clear());
  cell->imageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 10, w - 20, h - 38));
  cell->imageView_->layer()->setCornerRadius(4);
  cell->imageView_->layer()->setBorderWidth(0);
  cell->imageView_->layer()->setBorderColor(ui::Color::white().withAlphaComponent(0.3));
  cell->imageView_->setClipsToBounds(true);
  container->addSubview(cell->label_);
  container->addSubview(cell->imageView_);
  cell->addSubview(container);
  return cell;
}

KRCameraFiltersView::KRCameraFiltersView(const ui::Rect& frame, ui::CollectionViewLayout::Ptr layout)
    : ui::CollectionView(frame, std::move(layout)) {
  setBackgroundColor(ui::Color::black());
}

std::shared_ptr<ui::CollectionViewFlowLayout> KRCameraFiltersView::filterLayout() {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  layout->setMinimumLineSpacing(0);
  return layout;
}
