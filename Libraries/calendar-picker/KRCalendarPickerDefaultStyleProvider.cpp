/*
 * Produces day tiles in two steps: calendarPickerTile takes one from the pool and sets its colours
 * and title with no dots, then calendarPickerPostUpdateForCellView fills in the dots and mark.
 * Fonts and fixed view settings are given once, when a tile is built, while whatever depends on
 * the day is set at every hand-out. Skin colours and images are looked up on first use and kept in
 * the members.
 */
#include "Libraries/calendar-picker/KRCalendarPickerDefaultStyleProvider.h"

#include "Libraries/calendar-picker/KRCalendarSkin.h"
#include "Libraries/calendar-picker/UIMyButton.h"

namespace {
// Null when the skin gives no image. The getters below test for null, so they ask the skin again
// at their next call.
ui::Image::Ptr skinImage(const char* key, const ui::EdgeInsets& insets) {
  auto image = KRCalendarSkin::imageWithKey(QString::fromLatin1(key));
  return image ? image->resizableImageWithCapInsets(insets) : nullptr;
}
}  // namespace

void KRCalendarPickerDefaultStyleProvider::emptyBackgroundCache() { UIMyButton::stateSizeImageDict().clear(); }

// A colour given to setTodayNormalTextColor fills the same member, and the skin is then not asked.
ui::Color KRCalendarPickerDefaultStyleProvider::todayNormalTextColor() {
  if (!todayNormalTextColor_) {
    todayNormalTextColor_ = KRCalendarSkin::colorWithKey(QStringLiteral("kSkinMainTextColor"), normalTextColor_);
  }
  return *todayNormalTextColor_;
}

ui::Image::Ptr KRCalendarPickerDefaultStyleProvider::normalImage() {
  if (!normalImage_) normalImage_ = skinImage("kMemoryNormalTileImage", {2, 2, 2, 2});
  return normalImage_;
}
// Shares its skin key with normalImage; only the cap insets differ, 1 instead of 2.
ui::Image::Ptr KRCalendarPickerDefaultStyleProvider::selectedImage() {
  if (!selectedImage_) selectedImage_ = skinImage("kMemoryNormalTileImage", {1, 1, 1, 1});
  return selectedImage_;
}
ui::Image::Ptr KRCalendarPickerDefaultStyleProvider::highlightedImage() {
  if (!highlightedImage_) highlightedImage_ = skinImage("kMemoryNormalTileSelectedImage", {2, 1, 2, 1});
  return highlightedImage_;
}
ui::Image::Ptr KRCalendarPickerDefaultStyleProvider::selectedHighlightedImage() {
  if (!selectedHighlightedImage_) selectedHighlightedImage_ = skinImage("kMemoryTodayTileSelectedImage", {1, 1, 1, 1});
  return selectedHighlightedImage_;
}

std::shared_ptr<ui::Control> KRCalendarPickerDefaultStyleProvider::calendarPickerTile(KRCalendarPicker& /*picker*/,
                                                                                    int /*state*/, int type,
                                                                                    const QString& title) {
  // The lambda only builds new tiles, so it must hold nothing that depends on the day or the
  // title.
  auto view = controlsPool_->giveExistingOrCreateNewWith([this] {
    auto tile = std::make_shared<UIMyButton>();
    tile->setTileTitleFont(tileTitleFont_);
    tile->setTileDotFont(tileDotFont_);
    tile->setOpaque(true);
    // Tiles take no touches themselves, which leaves them to the views behind and their gesture
    // recognizers.
    tile->setUserInteractionEnabled(false);
    tile->setClipsToBounds(true);
    tile->setBackgroundColor(ui::Color::white());
    return tile;
  });
  // This cast is unchecked: the pool must hold nothing but UIMyButton tiles.
  auto tile = std::static_pointer_cast<UIMyButton>(view);
  const bool today = type == KRCalendarTileToday;
  tile->setTitleColor(today ? todayNormalTextColor() : normalTextColor_, ui::ControlStateNormal);
  tile->setTitleColor(today ? todayDisabledTextColor_ : disabledTextColor_, ui::ControlStateDisabled);
  tile->setTitleColor(today ? todaySelectedTextColor_ : selectedTextColor_,
                      ui::ControlStateHighlighted | ui::ControlStateDisabled | ui::ControlStateSelected);
  tile->setDotsColor(today ? todayDotsTextColor_ : dotsTextColor_, ui::ControlStateNormal);
  tile->setToday(today);
  // A reused tile could still carry the dots of an earlier day, so they are cleared here before
  // the post-update sets the new ones.
  tile->setNumberOfDotsAndMarkType(0, 0);
  tile->setTitle(title, ui::ControlStateNormal);
  return tile;
}

// Other states leave the tile as it is, and so does a tile of another class, since the cast is
// checked here.
void KRCalendarPickerDefaultStyleProvider::calendarPickerPostUpdateForCellView(KRCalendarPicker& /*picker*/,
                                                                             ui::Control& tile,
                                                                             unsigned /*controlState*/, int events,
                                                                             int markType, int state) {
  if (state != KRCalendarPickerStateWeek && state != KRCalendarPickerStateMonth) return;
  if (auto* button = dynamic_cast<UIMyButton*>(&tile)) button->setNumberOfDotsAndMarkType(events, markType);
}
