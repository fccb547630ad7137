/*
 * Fills a list row with a tree's card and keeps its photo in a thumbnail view of its own. The
 * cell's setInfo greys the title if the tree was read, hands the card to the base class and then
 * makes sure the content view has joined the cell. Photo items go to the thumbnail, items that are
 * not images to the base drawing. Sizes come from the card in layoutSubviews, so a new card asks
 * for both layout and display.
 */
#include "Classes/community/main/OMRecommendCell.h"

#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/Screen.h"

namespace {
constexpr int kTitleTag = 21002;
}

// Made on first use and hidden until layoutWithItem finds a photo. It takes no touches, so a tap
// on the picture still reaches the row beneath.
const std::shared_ptr<KRMediaThumbView>& KRRecommendContentView::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<KRMediaThumbView>();
    imageView_->setHidden(true);
    imageView_->setOpaque(true);
    imageView_->setUserInteractionEnabled(false);
    imageView_->setClipsToBounds(true);
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(imageView_);
  }
  return imageView_;
}

void KRRecommendContentView::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  // A reused view may still show the last card's photo, so it is hidden before the new card is
  // taken. The member is tested directly because imageView() would create a view just to hide it.
  if (imageView_) imageView_->setHidden(true);
  KRModelContentView::setInfo(info);
}

void KRRecommendContentView::layoutWithItem(const KRDrawItem::Ptr& item) {
  const auto picture = std::dynamic_pointer_cast<KRDrawItemImage>(item);
  if (!picture) {
    KRModelContentView::layoutWithItem(item);
    return;
  }
  // Image items of other types end here: they are neither shown in the thumbnail nor passed to the
  // base class.
  if (picture->type() != KRDrawItemImageTypePhoto) return;
  imageView()->setHidden(false);
  imageView()->setItem(picture);
}

OMRecommendCell::OMRecommendCell(const QString& reuseIdentifier) : KRModelCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<OMRecommendCell> OMRecommendCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMRecommendCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMRecommendCell::setUp() {
  setBackgroundColor(ui::Color::clear());
  auto background = std::make_shared<ui::View>();
  background->setBackgroundColor(ui::Color::white());
  setBackgroundView(background);
  auto selected = std::make_shared<ui::View>();
  selected->setBackgroundColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kHighlightColor")).value_or(ui::Color::lightGray()));
  setSelectedBackgroundView(selected);
}

std::shared_ptr<KRModelContentView> OMRecommendCell::makeContentView() {
  return std::make_shared<KRRecommendContentView>(std::static_pointer_cast<KRModelCell>(sharedView()));
}

std::shared_ptr<KRRecommendContentView> OMRecommendCell::recommendContentView() {
  const auto& view = modelContentView();
  // joined_ lets the view be added to the cell once, however often this is called. The cast below
  // holds because makeContentView builds this type.
  if (!joined_) {
    joined_ = true;
    contentView()->addSubview(view);
  }
  return std::static_pointer_cast<KRRecommendContentView>(view);
}

void OMRecommendCell::greyTitleIfRead(const std::shared_ptr<KRLayoutInfo>& info) {
  if (!info) return;
  const auto tree = std::dynamic_pointer_cast<OMRestTree>(info->model());
  if (!tree || !OMCacheManager::shareManager()->isReadWithTreeId(tree->id())) return;
  for (const auto& item : info->items()) {
    const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item);
    if (text && text->tag() == kTitleTag) text->setColor(ui::Color::lightGray());
  }
}

void OMRecommendCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  setModel(info ? info->model() : nullptr);
  // Greyed before the base class takes the card, so the card it receives already has its final
  // title colour.
  greyTitleIfRead(info);
  KRModelCell::setInfo(info);
  static_cast<void>(recommendContentView());
  setNeedsLayout();
  setNeedsDisplay();
}

void OMRecommendCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  const double width = ui::Screen::mainScreen().bounds().size.width;
  contentView()->setFrame({0, 0, width, kHeight});
  const auto card = info();
  // Without a card the frame is 85 - 5 = 80 points high, which leaves the 5 clear points at the
  // bottom of the row.
  const ui::Rect frame{0, 0, width, card ? card->size().height : kHeight - 5};
  recommendContentView()->setFrame(frame);
  if (backgroundView()) backgroundView()->setFrame(frame);
  if (selectedBackgroundView()) selectedBackgroundView()->setFrame(frame);
}

void OMRecommendCell::prepareForReuse() {
  KRModelCell::prepareForReuse();
  // The tree may have been read while its row was on screen, so the card is checked again here; a
  // null card is ignored.
  greyTitleIfRead(info());
}
