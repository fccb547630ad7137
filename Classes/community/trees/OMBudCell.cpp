#include "Classes/community/trees/OMBudCell.h"

#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"
#include "Platform/UI/Views/Screen.h"

namespace {
constexpr double kThumbRadius = 5.0;
}

const std::array<std::shared_ptr<KRMediaThumbView>, KRBudContentView::kThumbs>& KRBudContentView::imageViewArray() {
  if (!made_) {
    made_ = true;
    for (auto& view : imageViews_) {
      view = std::make_shared<KRMediaThumbView>();
      view->layer()->setCornerRadius(kThumbRadius);
      view->setClipsToBounds(true);
      view->setOpaque(true);
      view->setHidden(true);
      addSubview(view);
    }
  }
  return imageViews_;
}

void KRBudContentView::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  for (const auto& view : imageViewArray()) {
    view->setHidden(true);
    view->setUserInteractionEnabled(false);
  }
  KRModelContentView::setInfo(info);
}

void KRBudContentView::layoutWithItem(const KRDrawItem::Ptr& item) {
  const auto slot = std::dynamic_pointer_cast<KRDrawItemImage>(item);
  if (!slot || slot->type() != KRDrawItemImageTypePhoto || slot->index() < 0 || slot->index() >= kThumbs) {
    KRModelContentView::layoutWithItem(item);
    return;
  }
  const auto& view = imageViewArray()[std::size_t(slot->index())];
  view->setHidden(false);
  view->setUserInteractionEnabled(true);
  view->setItem(slot);
  const auto cell = std::dynamic_pointer_cast<OMBudCell>(parentView());
  const int start =
      cell ? int(cell->imageIndexInFullImageAtIndex(unsigned(slot->index()), slot->section()).value_or(0))
           : slot->index();
  // The screen that shows the row is its delegate; it is set before the card, since the cell may not be in a
  // window yet.
  const auto screen = cell ? cell->delegate() : nullptr;
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(
      view, std::dynamic_pointer_cast<KRFullImageViewerDatasource>(screen),
      std::dynamic_pointer_cast<KRFullImageViewerDelegate>(screen), start);
}

OMBudCell::OMBudCell(ui::TableViewCellStyle style, QString reuseIdentifier)
    : OMCardCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<OMBudCell> OMBudCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMBudCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMBudCell::setUp() {
  setBackgroundColor(ui::Color::white());
  auto selected = std::make_shared<ui::View>();
  selected->setBackgroundColor(highlight());
  setSelectedBackgroundView(selected);
}

std::shared_ptr<KRModelContentView> OMBudCell::makeContentView() {
  return std::make_shared<KRBudContentView>(std::static_pointer_cast<KRModelCell>(sharedView()));
}

void OMBudCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  showCard(info);
  setNeedsDisplay();
}

void OMBudCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  const auto card = info();
  const ui::Rect frame{0, 0, ui::Screen::mainScreen().bounds().size.width, card ? card->size().height : 0};
  contentView()->setFrame(frame);
  placeCard(frame);
}

std::optional<unsigned> OMBudCell::imageIndexInFullImageAtIndex(unsigned index, int section) {
  if (const auto screen = delegate()) {
    if (const auto position = screen->imageIndexInFullImageAtIndex(index, section)) return position;
  }
  return index;
}

std::shared_ptr<OMSubBudCell> OMSubBudCell::makeSub() {
  auto cell = std::make_shared<OMSubBudCell>(ui::TableViewCellStyle::Default, kSubIdentifier);
  cell->setUp();
  return cell;
}

std::shared_ptr<KRModelContentView> OMSubBudCell::makeContentView() {
  return std::make_shared<KRModelContentView>(std::static_pointer_cast<KRModelCell>(sharedView()));
}
