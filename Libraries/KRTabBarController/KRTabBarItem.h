#pragma once

#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Offset.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/TextAttributes.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One slot of the tab bar: a control that draws its own background, image, title and badge for its selected
// or unselected state. Everything it shows is given by its owner (the skin lives above this library).
// The badge text draws a count when its integer value is 1 or more, a small dot when it is negative and
// nothing for 0, empty or null.
class KRTabBarItem final : public ui::Control, public ui::DrawsText {
 public:
  using Ptr = std::shared_ptr<KRTabBarItem>;

  static constexpr double kDotSize = 9;
  // Widths and heights of titles and badge texts are measured within this height.
  static constexpr double kMeasureHeight = 20;

  KRTabBarItem();
  explicit KRTabBarItem(const ui::Rect& frame);

  // 0 means the bar's height.
  [[nodiscard]] double itemHeight() const { return itemHeight_; }
  void setItemHeight(double height) { itemHeight_ = height; }

  [[nodiscard]] const QString& title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  [[nodiscard]] const ui::Offset& titlePositionAdjustment() const { return titleAdjustment_; }
  void setTitlePositionAdjustment(const ui::Offset& offset) { titleAdjustment_ = offset; }
  [[nodiscard]] const ui::TextAttributes& unselectedTitleAttributes() const { return unselectedTitle_; }
  void setUnselectedTitleAttributes(const ui::TextAttributes& attributes) { unselectedTitle_ = attributes; }
  // Unset: the unselected attributes serve the selected state too.
  [[nodiscard]] const std::optional<ui::TextAttributes>& selectedTitleAttributes() const { return selectedTitle_; }
  void setSelectedTitleAttributes(std::optional<ui::TextAttributes> attributes) {
    selectedTitle_ = std::move(attributes);
  }
  [[nodiscard]] const ui::Offset& imagePositionAdjustment() const { return imageAdjustment_; }
  void setImagePositionAdjustment(const ui::Offset& offset) { imageAdjustment_ = offset; }

  // Null and empty are both "no badge".
  [[nodiscard]] const QString& badgeValue() const { return badgeValue_; }
  void setBadgeValue(const QString& value);
  [[nodiscard]] const ui::Image::Ptr& badgeBackgroundImage() const { return badgeImage_; }
  void setBadgeBackgroundImage(ui::Image::Ptr image) { badgeImage_ = std::move(image); }
  // Unset: a count is drawn over the background image instead, and a dot not at all.
  [[nodiscard]] const std::optional<ui::Color>& badgeBackgroundColor() const { return badgeColor_; }
  void setBadgeBackgroundColor(std::optional<ui::Color> color) { badgeColor_ = std::move(color); }
  [[nodiscard]] const ui::Color& badgeTextColor() const { return badgeTextColor_; }
  void setBadgeTextColor(const ui::Color& color) { badgeTextColor_ = color; }
  [[nodiscard]] const ui::Offset& badgePositionAdjustment() const { return badgeAdjustment_; }
  void setBadgePositionAdjustment(const ui::Offset& offset) { badgeAdjustment_ = offset; }
  [[nodiscard]] const ui::Font& badgeTextFont() const { return badgeFont_; }
  void setBadgeTextFont(const ui::Font& font) { badgeFont_ = font; }

  [[nodiscard]] const ui::Image::Ptr& unselectedBackgroundImage() const { return unselectedBackground_; }
  void setUnselectedBackgroundImage(ui::Image::Ptr image) { unselectedBackground_ = std::move(image); }
  [[nodiscard]] const ui::Image::Ptr& selectedBackgroundImage() const { return selectedBackground_; }
  void setSelectedBackgroundImage(ui::Image::Ptr image) { selectedBackground_ = std::move(image); }
  [[nodiscard]] const ui::Image::Ptr& unselectedImage() const { return unselectedImage_; }
  void setUnselectedImage(ui::Image::Ptr image) { unselectedImage_ = std::move(image); }
  [[nodiscard]] const ui::Image::Ptr& selectedImage() const { return selectedImage_; }
  void setSelectedImage(ui::Image::Ptr image) { selectedImage_ = std::move(image); }

  [[nodiscard]] const ui::Image::Ptr& finishedSelectedImage() const { return selectedImage_; }
  [[nodiscard]] const ui::Image::Ptr& finishedUnselectedImage() const { return unselectedImage_; }
  [[nodiscard]] const ui::Image::Ptr& backgroundSelectedImage() const { return selectedBackground_; }
  [[nodiscard]] const ui::Image::Ptr& backgroundUnselectedImage() const { return unselectedBackground_; }
  // Each non-null image that differs from the current one replaces it.
  void setFinishedSelectedImage(const ui::Image::Ptr& selected, const ui::Image::Ptr& unselected);
  void setBackgroundSelectedImage(const ui::Image::Ptr& selected, const ui::Image::Ptr& unselected);

  // The badge's rectangle for a count, or the dot's; empty when the badge draws nothing.
  [[nodiscard]] ui::Rect badgeRect() const;

  void drawRect(const ui::Rect& rect) override;
  [[nodiscard]] std::vector<ui::DrawnText> drawnTexts() override;

 private:
  struct Placement {
    ui::Rect image;
    std::optional<ui::DrawnText> title;
  };
  [[nodiscard]] Placement placement() const;
  // The count inside the badge, when it shows one.
  [[nodiscard]] std::optional<ui::DrawnText> badgeText() const;
  // Where the badge's left edge sits: just inside the right edge of an image of width `imageWidth`.
  [[nodiscard]] double badgeX(double imageWidth) const;
  [[nodiscard]] qint64 badgeNumber() const;
  [[nodiscard]] const ui::Image::Ptr& currentImage() const;

  double itemHeight_ = 0;
  QString title_;
  ui::Offset titleAdjustment_;
  ui::TextAttributes unselectedTitle_;
  std::optional<ui::TextAttributes> selectedTitle_;
  ui::Offset imageAdjustment_;
  QString badgeValue_;
  ui::Image::Ptr badgeImage_;
  std::optional<ui::Color> badgeColor_;
  ui::Color badgeTextColor_;
  ui::Offset badgeAdjustment_;
  ui::Font badgeFont_;
  ui::Image::Ptr unselectedBackground_;
  ui::Image::Ptr selectedBackground_;
  ui::Image::Ptr unselectedImage_;
  ui::Image::Ptr selectedImage_;
};
