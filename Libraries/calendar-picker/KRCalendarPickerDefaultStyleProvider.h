/*
 * Keeps the palette, fonts, skin images and tile pool from which the calendar's day tiles are
 * made. Setters fall into two groups. Those for the skin images and for the normal, disabled,
 * selected, dots and today colours go through changed(), which empties the pool and the shared
 * backgrounds; the others only store their value. The skin images and today's normal colour start
 * empty and are filled on first read, so their getters are not const.
 */
#pragma once

#include "Libraries/calendar-picker/KRCalendarPickerProtocols.h"
#include "Libraries/calendar-picker/KRCalendarViewPool.h"

#include "Platform/UI/Drawing/Image.h"

#include <memory>
#include <optional>

// Hands out the day tiles from a pool and dresses them in the memory page's palette: grey numbers, light grey
// for other months, and today in the skin's main colour (or coral when today lies in another month).
class KRCalendarPickerDefaultStyleProvider final : public KRCalendarPickerStyleProviderProtocol {
 public:
  // Only type and title shape the tile; picker and state are ignored. The tile comes back with
  // zero dots, so the post-update below must run after this call, not before it.
  [[nodiscard]] std::shared_ptr<ui::Control> calendarPickerTile(KRCalendarPicker& picker, int state, int type,
                                                              const QString& title) override;
  void calendarPickerPostUpdateForCellView(KRCalendarPicker& picker, ui::Control& tile, unsigned controlState,
                                           int events, int markType, int state) override;

  // Answers normalTextColor whatever was stored.
  [[nodiscard]] ui::Color textColor() override { return normalTextColor(); }
  void setTextColor(const ui::Color& color) { textColor_ = color; }
  [[nodiscard]] ui::Color holidayTextColor() override { return holidayTextColor_; }
  void setHolidayTextColor(const ui::Color& color) { holidayTextColor_ = color; }
  [[nodiscard]] ui::Color gradientBarColor() override { return gradientBarColor_; }
  void setGradientBarColor(const ui::Color& color) { gradientBarColor_ = color; }
  // This class gives the column font to no tile, so a new one needs no emptying of the pool.
  [[nodiscard]] ui::Font columnFont() override { return columnFont_; }
  void setColumnFont(const ui::Font& font) { columnFont_ = font; }
  // This font and the dot font reach a tile only when it is built. Set them before the first tiles
  // are requested; a pooled tile keeps the fonts it was built with.
  [[nodiscard]] ui::Font tileTitleFont() override { return tileTitleFont_; }
  void setTileTitleFont(const ui::Font& font) { tileTitleFont_ = font; }
  [[nodiscard]] ui::Font tileDotFont() override { return tileDotFont_; }
  void setTileDotFont(const ui::Font& font) { tileDotFont_ = font; }

  // Prepared from the skin; no tile receives them.
  [[nodiscard]] ui::Image::Ptr normalImage();
  [[nodiscard]] ui::Image::Ptr selectedImage();
  [[nodiscard]] ui::Image::Ptr highlightedImage();
  [[nodiscard]] ui::Image::Ptr selectedHighlightedImage();
  // The assignment is evaluated as the argument, so the new value is in place before the caches
  // are emptied. Setting null makes the getter load the skin's image again at its next call.
  void setNormalImage(const ui::Image::Ptr& image) { changed(normalImage_ = image); }
  void setSelectedImage(const ui::Image::Ptr& image) { changed(selectedImage_ = image); }
  void setHighlightedImage(const ui::Image::Ptr& image) { changed(highlightedImage_ = image); }
  void setSelectedHighlightedImage(const ui::Image::Ptr& image) { changed(selectedHighlightedImage_ = image); }

  [[nodiscard]] ui::Color normalTextColor() const { return normalTextColor_; }
  [[nodiscard]] ui::Color disabledTextColor() const { return disabledTextColor_; }
  [[nodiscard]] ui::Color selectedTextColor() const { return selectedTextColor_; }
  [[nodiscard]] ui::Color dotsTextColor() const { return dotsTextColor_; }
  // Not const: the first read may store the skin's colour.
  [[nodiscard]] ui::Color todayNormalTextColor();
  [[nodiscard]] ui::Color todayDisabledTextColor() const { return todayDisabledTextColor_; }
  [[nodiscard]] ui::Color todaySelectedTextColor() const { return todaySelectedTextColor_; }
  [[nodiscard]] ui::Color todayDotsTextColor() const { return todayDotsTextColor_; }
  // Each of these starts the tiles afresh: the pool and the shared backgrounds are emptied.
  void setNormalTextColor(const ui::Color& c) { changed(normalTextColor_ = c); }
  void setDisabledTextColor(const ui::Color& c) { changed(disabledTextColor_ = c); }
  void setSelectedTextColor(const ui::Color& c) { changed(selectedTextColor_ = c); }
  void setDotsTextColor(const ui::Color& c) { changed(dotsTextColor_ = c); }
  // Fills the optional, so this colour takes the place of the skin's from then on.
  void setTodayNormalTextColor(const ui::Color& c) { changed(todayNormalTextColor_ = c); }
  void setTodayDisabledTextColor(const ui::Color& c) { changed(todayDisabledTextColor_ = c); }
  void setTodaySelectedTextColor(const ui::Color& c) { changed(todaySelectedTextColor_ = c); }
  void setTodayDotsTextColor(const ui::Color& c) { changed(todayDotsTextColor_ = c); }

  [[nodiscard]] KRCalendarViewPool& controlsPool() { return *controlsPool_; }
  // The pool must not be null, since hand-outs, controlsPool() and changed() all dereference it
  // unchecked, and its tiles must be UIMyButton objects. If two providers share a pool, a colour
  // change in one empties it for both.
  void setControlsPool(std::shared_ptr<KRCalendarViewPool> pool) { controlsPool_ = std::move(pool); }

 private:
  // A template because the assignments passed in yield different types: a colour, an image pointer
  // or an optional colour. The value itself is not used.
  template <typename T>
  void changed(const T&) {
    // Without this, later hand-outs could reuse tiles prepared under the old settings. The picker
    // is not told, so a new colour shows once it asks for tiles again.
    controlsPool_->clear();
    emptyBackgroundCache();
  }
  // Static because the cache belongs to UIMyButton, not to one provider; emptying it affects the
  // tiles of other providers too.
  static void emptyBackgroundCache();

  std::optional<ui::Color> textColor_;
  ui::Color holidayTextColor_ = ui::Color::fromHex(0xFF725F);
  ui::Color gradientBarColor_ = ui::Color::white();
  ui::Font columnFont_ = ui::Font::boldSystemFontOfSize(10);
  ui::Font tileTitleFont_ = ui::Font::systemFontOfSize(20);
  ui::Font tileDotFont_ = ui::Font::systemFontOfSize(10);
  // Null means not loaded yet, for this image and the three after it.
  ui::Image::Ptr normalImage_;
  ui::Image::Ptr selectedImage_;
  ui::Image::Ptr highlightedImage_;
  ui::Image::Ptr selectedHighlightedImage_;
  // Also handed to the skin lookup when today's colour is first read, so set it before that read
  // if it should count there.
  ui::Color normalTextColor_ = ui::Color::fromHex(0x616161);
  ui::Color disabledTextColor_ = ui::Color::fromHex(0xC4C4C4);
  ui::Color selectedTextColor_ = ui::Color::fromHex(0x616161);
  ui::Color dotsTextColor_ = ui::Color::fromHex(0xC4C4C4);
  // Empty until it is first read or set, which tells a colour still to be looked up from one
  // already chosen.
  std::optional<ui::Color> todayNormalTextColor_;
  ui::Color todayDisabledTextColor_ = ui::Color::fromHex(0xFF725F);
  ui::Color todaySelectedTextColor_ = ui::Color::fromHex(0xFF725F);
  ui::Color todayDotsTextColor_ = ui::Color::fromHex(0xC4C4C4);
  // Each provider starts with a pool of its own, so the unchecked uses hold even if
  // setControlsPool is never called.
  std::shared_ptr<KRCalendarViewPool> controlsPool_ = std::make_shared<KRCalendarViewPool>();
};
