#include "Classes/chat/dates/KRDatingCell.h"

#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"

#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/Screen.h"

using KRLayoutSupport::integerOf;
using KRLayoutSupport::textOf;

namespace {

constexpr double kCardInset = 10;
constexpr double kCardRadius = 5;

std::shared_ptr<ui::ImageView> roundedBackground(const ui::Color& color) {
  auto view = std::make_shared<ui::ImageView>();
  view->setBackgroundColor(color);
  view->layer()->setCornerRadius(kCardRadius);
  view->setClipsToBounds(true);
  return view;
}

std::shared_ptr<KRMediaThumbView> makeThumbnail() {
  auto view = std::make_shared<KRMediaThumbView>();
  view->layer()->setCornerRadius(kCardRadius);
  view->setClipsToBounds(true);
  view->setOpaque(true);
  view->setHidden(true);
  return view;
}

std::shared_ptr<KRRestDating> datingOfModel(const std::shared_ptr<KRModel>& model) {
  if (const auto feed = std::dynamic_pointer_cast<KRRestFeed>(model)) {
    return std::dynamic_pointer_cast<KRRestDating>(feed->content());
  }
  return std::dynamic_pointer_cast<KRRestDating>(model);
}

bool isPhoto(const std::shared_ptr<KRDrawItemImage>& item) { return item && item->type() == KRDrawItemImageTypePhoto; }

}  // namespace

// ---- Feed card ----

KRDatingContentView::KRDatingContentView() { setUserInteractionEnabled(true); }

const std::array<std::shared_ptr<KRMediaThumbView>, 9>& KRDatingContentView::imageViewArray() {
  if (!made_) {
    made_ = true;
    for (auto& view : imageViews_) {
      view = makeThumbnail();
      addSubview(view);
    }
  }
  return imageViews_;
}

void KRDatingContentView::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  // A reused card shows only the photos of its new layout.
  if (made_) {
    for (const auto& view : imageViews_) view->setHidden(true);
  }
  KRModelContentView::setInfo(info);
}

void KRDatingContentView::layoutWithItem(const KRDrawItem::Ptr& item) {
  KRModelContentView::layoutWithItem(item);
  layoutImageWithItem(std::dynamic_pointer_cast<KRDrawItemImage>(item));
}

void KRDatingContentView::layoutImageWithItem(const std::shared_ptr<KRDrawItemImage>& item) {
  if (!isPhoto(item) || item->index() < 0 || item->index() >= 9) return;
  const auto& view = imageViewArray()[std::size_t(item->index())];
  view->setHidden(false);
  view->setItem(item);
  if (const auto cell = parentCell()) {
    UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(view, cell, cell, item->index());
  }
}

KRDatingCell::KRDatingCell(ui::TableViewCellStyle style, QString reuseIdentifier)
    : KRModelCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<KRModelContentView> KRDatingCell::makeContentView() {
  auto surface = std::make_shared<KRDatingContentView>();
  surface->setBackgroundColor(ui::Color::clear());
  surface->setParentView(std::static_pointer_cast<KRModelCell>(sharedView()));
  surface->setParentCell(std::static_pointer_cast<KRDatingCell>(sharedView()));
  return surface;
}

void KRDatingCell::setUp() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(modelContentView());
  setBackgroundView(roundedBackground(ui::Color::white()));
  const auto line = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSepLineColor"));
  setSelectedBackgroundView(roundedBackground(line.value_or(ui::Color::fromHex(0xE1E1E1))));
  headImageView_ = std::make_shared<ui::ImageView>();
  headImageView_->setClipsToBounds(true);
  contentView()->addSubview(headImageView_);
}

void KRDatingCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  dating_ = info ? datingOfModel(info->model()) : nullptr;
  setModel(dating_);
  KRModelCell::setInfo(info);
  setNeedsLayout();
  layoutIfNeeded();
}

void KRDatingCell::layoutHead() {
  const ui::Rect frame = headFrame();
  headImageView_->setFrame(frame);
  headImageView_->layer()->setCornerRadius(frame.width() / 2);
  if (!dating_) return;
  const auto account = KRUserInfo::shareInfo();
  const auto& me = account->me();
  const bool mine = me && integerOf(dating_->owner_user_id()) == integerOf(me->id());
  const auto& owner = mine ? me : account->other();
  const auto url = owner && owner->avatar() ? owner->avatar()->getURL() : std::nullopt;
  // The placeholder has the owner's gender: mine when mine, else the other one.
  const bool boy = (account->gender() == 1) == mine;
  const auto placeholder = KRSkinManager::shareInstance()->imageWithKey(
      boy ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage"));
  KRMediaThumbView::loadImage(headImageView_, url.value_or(QUrl()), placeholder, nullptr);
}

void KRDatingCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  const double w = ui::Screen::mainScreen().bounds().size.width - 2 * kCardInset;
  const auto card = info();
  const double h = card ? card->size().height : 0;
  modelContentView()->setFrame({kCardInset, kCardInset, w, h});
  if (backgroundView()) backgroundView()->setFrame({kCardInset - 1, kCardInset, w + 2, h + 1});
  if (selectedBackgroundView()) selectedBackgroundView()->setFrame({kCardInset - 1, kCardInset, w + 2, h + 1});
  layoutHead();
}

std::shared_ptr<KRMediaThumbView> KRDatingCell::thumbnailAt(int index) {
  const auto surface = std::dynamic_pointer_cast<KRDatingContentView>(modelContentView());
  if (!surface || index < 0 || index >= 9) return nullptr;
  return surface->imageViewArray()[std::size_t(index)];
}

int KRDatingCell::numberImagesForImageViewer(KRFullImageViewer&) {
  if (!dating_ || integerOf(dating_->image_count()) == 0) return 0;
  return int(dating_->images().size());
}

std::optional<QUrl> KRDatingCell::imageURLAtIndex(int index, KRFullImageViewer&) {
  if (!dating_ || index < 0 || index >= int(dating_->images().size())) return std::nullopt;
  const auto& image = dating_->images()[std::size_t(index)];
  return image ? image->getURL() : std::nullopt;
}

ui::Image::Ptr KRDatingCell::imageDefaultAtIndex(int index, KRFullImageViewer&) {
  const auto view = thumbnailAt(index);
  return view ? view->image() : nullptr;
}

std::optional<QString> KRDatingCell::captionAtIndex(int, KRFullImageViewer&) {
  if (!dating_) return std::nullopt;
  return textOf(dating_->remark());
}

// ---- List and detail card ----

KRDatingDetailContentView::KRDatingDetailContentView() { setUserInteractionEnabled(true); }

void KRDatingDetailContentView::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  // The controls of an earlier layout go, so that a tap acts once.
  for (const auto& control : controls_) control->removeFromSuperview();
  controls_.clear();
  for (const auto& view : imageViews_) view->setHidden(true);
  model_ = info ? std::dynamic_pointer_cast<KRRestDating>(info->model()) : nullptr;
  if (const auto dating = model_.lock()) {
    const auto wanted = std::size_t(std::max<qint64>(0, integerOf(dating->image_count())));
    while (imageViews_.size() < wanted) {
      imageViews_.push_back(makeThumbnail());
      addSubview(imageViews_.back());
    }
  }
  KRModelContentView::setInfo(info);
}

void KRDatingDetailContentView::layoutWithItem(const KRDrawItem::Ptr& item) {
  KRModelContentView::layoutWithItem(item);
  if (const auto image = std::dynamic_pointer_cast<KRDrawItemImage>(item)) {
    layoutImageWithItem(image);
  } else if (const auto area = std::dynamic_pointer_cast<KRDrawItemInteractionRect>(item)) {
    layoutWithInteractiveRectItem(area);
  } else if (const auto button = std::dynamic_pointer_cast<KRDrawItemButton>(item)) {
    layoutWithButton(button);
  }
}

void KRDatingDetailContentView::drawRect(const ui::Rect&) {
  const auto card = info();
  if (!card) return;
  for (const auto& item : card->items()) {
    if (std::dynamic_pointer_cast<KRDrawItemImage>(item) || std::dynamic_pointer_cast<KRDrawItemInteractionRect>(item) ||
        std::dynamic_pointer_cast<KRDrawItemButton>(item)) {
      continue;
    }
    item->draw();
  }
}

void KRDatingDetailContentView::layoutImageWithItem(const std::shared_ptr<KRDrawItemImage>& item) {
  if (!isPhoto(item) || item->index() < 0 || std::size_t(item->index()) >= imageViews_.size()) return;
  const auto& view = imageViews_[std::size_t(item->index())];
  view->setHidden(false);
  view->setItem(item);
  if (const auto cell = imageDelegate()) {
    UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(view, cell, cell, item->index());
  }
}

void KRDatingDetailContentView::layoutWithInteractiveRectItem(const std::shared_ptr<KRDrawItemInteractionRect>& item) {
  auto area = std::make_shared<ui::View>(item->rect());
  area->setBackgroundColor(item->bgColor());
  const std::weak_ptr<KRDatingDetailContentView> weak =
      std::static_pointer_cast<KRDatingDetailContentView>(sharedView());
  area->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (const auto self = weak.lock()) self->interactiveRectClicked();
  }));
  insertSubview(area, 0);
  controls_.push_back(area);
}

void KRDatingDetailContentView::layoutWithButton(const std::shared_ptr<KRDrawItemButton>& item) {
  const ui::Rect r = item->rect();
  auto area = std::make_shared<ui::View>(ui::Rect{r.origin.x - 20, r.origin.y - 10, r.width() + 30, r.height() + 40});
  area->setBackgroundColor(ui::Color::clear());
  const std::weak_ptr<KRDatingDetailContentView> weak =
      std::static_pointer_cast<KRDatingDetailContentView>(sharedView());
  area->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (const auto self = weak.lock()) self->deleteButtonClicked();
  }));
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->setFrame({20, 10, r.width(), r.height()});
  button->setImage(ui::Image::named(QStringLiteral("date_btn_delete_normal")), ui::ControlStateNormal);
  button->setImage(KRSkinManager::shareInstance()->loadGenderImageWithName(QStringLiteral("date_btn_delete")),
                   ui::ControlStateHighlighted);
  button->addTarget(weak, [weak](ui::Control&) {
    if (const auto self = weak.lock()) self->deleteButtonClicked();
  }, ui::ControlEventTouchUpInside);
  area->addSubview(button);
  addSubview(area);
  controls_.push_back(area);
}

void KRDatingDetailContentView::interactiveRectClicked() {
  const auto dating = model_.lock();
  const auto host = std::dynamic_pointer_cast<KRDatingCardHost>(UIView_Extension::viewController(*this));
  if (dating && host) host->editWithModelId(dating->id());
}

void KRDatingDetailContentView::deleteButtonClicked() {
  const auto dating = model_.lock();
  const auto host = std::dynamic_pointer_cast<KRDatingCardHost>(UIView_Extension::viewController(*this));
  if (dating && host) host->deleteDateWithId(dating->id());
}

void KRDatingDetailCell::setUp() {
  KRDatingCell::setUp();
  const auto line = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSepLineColor"));
  setBackgroundView(roundedBackground(ui::Color::white()));
  setSelectedBackgroundView(roundedBackground(line.value_or(ui::Color::fromHex(0xE1E1E1))));
}

std::shared_ptr<KRModelContentView> KRDatingDetailCell::makeContentView() {
  auto surface = std::make_shared<KRDatingDetailContentView>();
  surface->setParentView(std::static_pointer_cast<KRModelCell>(sharedView()));
  surface->setImageDelegate(std::static_pointer_cast<KRDatingDetailCell>(sharedView()));
  surface->layer()->setCornerRadius(kCardRadius);
  surface->setClipsToBounds(true);
  surface->setBackgroundColor(ui::Color::clear());
  return surface;
}

std::shared_ptr<KRDatingDetailContentView> KRDatingDetailCell::detailContentView() {
  return std::static_pointer_cast<KRDatingDetailContentView>(modelContentView());
}

void KRDatingDetailCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) { KRDatingCell::setInfo(info); }

void KRDatingDetailCell::layoutSubviews() {
  KRDatingCell::layoutSubviews();
  const double w = ui::Screen::mainScreen().bounds().size.width - 2 * kCardInset;
  const auto card = info();
  const double h = card ? card->size().height : 0;
  modelContentView()->setFrame({kCardInset, kCardInset, w, h});
  if (backgroundView()) backgroundView()->setFrame({kCardInset, kCardInset, w, h});
  if (selectedBackgroundView()) selectedBackgroundView()->setFrame({kCardInset, kCardInset, w, h});
}

std::shared_ptr<KRMediaThumbView> KRDatingDetailCell::thumbnailAt(int index) {
  const auto& views = detailContentView()->imageViewArray();
  return index >= 0 && std::size_t(index) < views.size() ? views[std::size_t(index)] : nullptr;
}
