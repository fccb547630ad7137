/*
 * Turns a list of keys into a grid of icon buttons and reports each press to the delegate by its
 * key. A static table gives a key its pictures and title, and the panel places the items by their
 * index. Setting the keys discards the old items, so pointers to them and their selected state do
 * not carry over.
 */
#include "Libraries/input-bar/KRPlusOperationView.h"

#include "Platform/UI/Views/Screen.h"

#include <cmath>

namespace {

// A null selected means the item has no separate picture for its selected state.
struct Look {
  QString key;
  const char* image;
  const char* selected;
  const char* title;
};

// The result points into a static table, so it stays valid and must not be freed; it is null for a
// key not listed.
const Look* lookOf(const QString& key) {
  static const Look looks[] = {
      {UIInputToolBarMoreCameraKey, "input_btn_camera", nullptr, "相机"},
      {UIInputToolBarMorePictureKey, "input_btn_picture", nullptr, "相册"},
      {UIInputToolBarMoreNoticeKey, "input_btn_notice_disable", "input_btn_notice_enable", "@另一半"},
      {UIInputToolBarMoreDateKey, "input_btn_date", nullptr, "约会"},
      {UIInputToolBarMoreVideoKey, "input_btn_video", nullptr, "视频"},
  };
  for (const Look& look : looks) {
    if (look.key == key) return &look;
  }
  return nullptr;
}

}  // namespace

KRPlusViewItem::Ptr KRPlusViewItem::buttonWithType(ui::ButtonType type) {
  Ptr item(new KRPlusViewItem(type));
  item->setTitleColor(ui::Color::lightGray(), ui::ControlStateNormal);
  item->imageView()->setContentMode(ui::ContentMode::Center);
  item->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
  item->titleLabel()->setFont(ui::Font::systemFontOfSize(13));
  return item;
}

// The key is stored even when the table lacks it, so itemWithKey() still finds the item; a picture
// and title set earlier then stay.
void KRPlusViewItem::setKey(const QString& key) {
  key_ = key;
  const Look* look = lookOf(key);
  if (!look) return;
  setImage(ui::Image::named(QString::fromLatin1(look->image)), ui::ControlStateNormal);
  if (look->selected) setImage(ui::Image::named(QString::fromLatin1(look->selected)), ui::ControlStateSelected);
  setTitle(QString::fromUtf8(look->title), ui::ControlStateNormal);
}

ui::Rect KRPlusViewItem::imageRectForContentRect(const ui::Rect& contentRect) const {
  return {contentRect.minX(), contentRect.minY(), contentRect.width(), contentRect.height()};
}

// The title lies below the item's own bounds: for a 60-point item it spans y 63 to 83, inside the
// 90-point row pitch.
ui::Rect KRPlusViewItem::titleRectForContentRect(const ui::Rect& contentRect) const {
  return {0, contentRect.height() + 3, contentRect.width(), 20};
}

KRPlusOperationView::Ptr KRPlusOperationView::create() {
  Ptr view(new KRPlusOperationView());
  view->setFrame({0, 0, ui::Screen::mainScreen().bounds().width(), 0});
  return view;
}

void KRPlusOperationView::setMoreButtonkeys(const QStringList& keys) {
  keys_ = keys;
  const double rows = std::ceil(keys.size() / 3.0);
  // Comes before the items are built, since they take their spacing from this width. Four keys
  // make two rows and a height of 200, no keys a height of 20. The origin returns to 0,0, so an
  // owner that had moved the panel must place it again.
  setFrame({0, 0, ui::Screen::mainScreen().bounds().width(), rows * kRowPitch + 20});
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  for (int i = 0; i < keys.size(); ++i) configItemWithkey(keys[i], i);
}

void KRPlusOperationView::configItemWithkey(const QString& key, int index) {
  // Takes off two margins of 40 and three items of 60, then splits the rest into two gaps. At a
  // width of 320 the pitch is 90 and the items start at 40, 130 and 220.
  const double pitch = (frame().width() - 80 - 180) * 0.5 + 60;
  auto item = KRPlusViewItem::buttonWithType(ui::ButtonType::Custom);
  item->setFrame({pitch * (index % 3) + 40, (index / 3) * kRowPitch + 10, kItemSide, kItemSide});
  item->setKey(key);
  std::weak_ptr<KRPlusOperationView> weak = std::static_pointer_cast<KRPlusOperationView>(sharedView());
  item->addTarget(
      [weak](ui::Control& sender) {
        if (auto self = weak.lock()) self->didPressButton(static_cast<KRPlusViewItem&>(sender));
      },
      ui::ControlEventTouchUpInside);
  addSubview(item);
}

KRPlusViewItem::Ptr KRPlusOperationView::itemWithKey(const QString& key) const {
  for (const auto& view : subviews()) {
    if (auto item = std::dynamic_pointer_cast<KRPlusViewItem>(view); item && item->key() == key) return item;
  }
  return nullptr;
}

void KRPlusOperationView::didPressButton(KRPlusViewItem& item) {
  // Toggled before the delegate is told, so the delegate can already read the new state from the
  // item.
  if (item.key() == UIInputToolBarMoreNoticeKey) item.setSelected(!item.isSelected());
  if (auto delegate = delegate_.lock()) delegate->plusOperationView(*this, item.key());
}
