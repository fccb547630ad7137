#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Views/View.h"

// Behind the wheel columns: the two lines bounding the middle band (from 2/5 to 3/5 of the height). The banner
// values are kept for the owner but not drawn.
class PickerBackgroundView final : public ui::View {
 public:
  using Ptr = std::shared_ptr<PickerBackgroundView>;
  explicit PickerBackgroundView(const ui::Rect& frame);

  [[nodiscard]] const ui::Color& bgColor() const { return bgColor_; }
  void setBgColor(const ui::Color& color) { bgColor_ = color; }
  [[nodiscard]] const ui::Color& bannerColor() const { return bannerColor_; }
  void setBannerColor(const ui::Color& color) { bannerColor_ = color; }
  [[nodiscard]] const ui::Color& separatorLineColor() const { return separatorLineColor_; }
  void setSeparatorLineColor(const ui::Color& color);
  [[nodiscard]] double bannerHeight() const { return bannerHeight_; }
  void setBannerHeight(double height) { bannerHeight_ = height; }
  [[nodiscard]] int dateFormat() const { return dateFormat_; }
  void setDateFormat(int format) { dateFormat_ = format; }

  void drawRect(const ui::Rect& rect) override;

 private:
  ui::Color bgColor_ = ui::Color::clear();
  ui::Color bannerColor_ = ui::Color::clear();
  ui::Color separatorLineColor_ = ui::Color::lightGray();
  double bannerHeight_ = 0;
  int dateFormat_ = 0;
};
