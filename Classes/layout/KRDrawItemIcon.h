/*
 * Holds a picture and splits its drawing in two: draw() does the background, the clip and the
 * graphics state, then calls drawImageWithContext() for the picture itself.
 */
#pragma once

#include "Classes/layout/KRDrawItem.h"
#include "Platform/UI/Drawing/Image.h"

// A picture drawn by the item itself (an icon, a badge), optionally clipped to a rounded rectangle.
class KRDrawItemIcon : public KRDrawItem {
 public:
  [[nodiscard]] const ui::Image::Ptr& originImage() const { return originImage_; }
  void setOriginImage(ui::Image::Ptr image) { originImage_ = std::move(image); }
  [[nodiscard]] double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  [[nodiscard]] const std::optional<ui::Color>& borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<ui::Color> color) { borderColor_ = std::move(color); }
  [[nodiscard]] double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }

  void draw() const override;
  // Runs inside the state draw() has saved, so an override may choose another picture or place and
  // still gets the rounded clip.
  virtual void drawImageWithContext() const;

 private:
  // When null, draw() stops after the background.
  ui::Image::Ptr originImage_;
  double cornerRadius_ = 0;
  std::optional<ui::Color> borderColor_;
  double borderWidth_ = 0;
};
