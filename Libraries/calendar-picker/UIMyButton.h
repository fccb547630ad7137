#pragma once

#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/Font.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// One day of the calendar picker's grid: draws its day number (or "今天" for today), a birthday picture in place
// of the number, and one picture under it for a marked day or a day with events. Texts, colours and backgrounds
// are kept per control state like a button's; a state without a value of its own uses the normal state's. The
// background of a state and size is rendered once and shared by every tile.
class UIMyButton final : public ui::Control, public ui::DrawsText {
 public:
  using Ptr = std::shared_ptr<UIMyButton>;
  using SizeImages = std::map<std::pair<double, double>, ui::Image::Ptr>;

  UIMyButton();

  [[nodiscard]] int numberOfDots() const { return numberOfDots_; }
  void setNumberOfDots(int dots);
  [[nodiscard]] int markType() const { return markType_; }
  void setMarkType(int markType);
  void setNumberOfDotsAndMarkType(int dots, int markType);
  [[nodiscard]] bool isToday() const { return today_; }
  void setToday(bool today) { today_ = today; }
  [[nodiscard]] const ui::Font& tileTitleFont() const { return tileTitleFont_; }
  void setTileTitleFont(const ui::Font& font) { tileTitleFont_ = font; }
  [[nodiscard]] const ui::Font& tileDotFont() const { return tileDotFont_; }
  void setTileDotFont(const ui::Font& font) { tileDotFont_ = font; }

  [[nodiscard]] std::optional<QString> titleForState(unsigned state) const;
  [[nodiscard]] std::optional<ui::Color> titleColorForState(unsigned state) const;
  [[nodiscard]] std::optional<ui::Color> dotsColorForState(unsigned state) const;
  [[nodiscard]] ui::Image::Ptr backgroundImageForState(unsigned state) const;
  void setTitle(const std::optional<QString>& title, unsigned state);
  void setTitleColor(const ui::Color& color, unsigned state);
  void setDotsColor(const ui::Color& color, unsigned state);
  void setBackgroundImage(const ui::Image::Ptr& image, unsigned state);

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  void layoutSubviews() override;
  void drawRect(const ui::Rect& rect) override;
  [[nodiscard]] std::vector<ui::DrawnText> drawnTexts() override;

  // Control state → tile size → rendered background, shared by all tiles.
  [[nodiscard]] static std::map<unsigned, SizeImages>& stateSizeImageDict();

  // How often a tile has drawn itself (every tile together), for tests of redraw economy.
  [[nodiscard]] static long long drawCount();

 private:
  void stateChanged();
  // "今天" or the state's title, centred on the tile.
  [[nodiscard]] std::optional<ui::DrawnText> tileText() const;

  int numberOfDots_ = 0;
  int markType_ = 0;
  bool today_ = false;
  ui::Font tileTitleFont_ = ui::Font::boldSystemFontOfSize(16);
  ui::Font tileDotFont_ = ui::Font::boldSystemFontOfSize(10);
  std::map<unsigned, QString> titles_;
  std::map<unsigned, ui::Color> titleColors_;
  std::map<unsigned, ui::Color> dotsColors_;
  std::map<unsigned, ui::Image::Ptr> backgroundImages_;
};
