#pragma once

#include "Platform/UI/Geometry/Rect.h"

namespace ui {

// The phone's screen: 375 × 667 points at scale 2 unless a run or a test picks another model.
class Screen final {
 public:
  [[nodiscard]] static Screen& mainScreen();

  [[nodiscard]] Rect bounds() const { return {0, 0, size_.width, size_.height}; }
  [[nodiscard]] double scale() const { return scale_; }
  // The screen below the 20-point status bar.
  [[nodiscard]] Rect applicationFrame() const;
  [[nodiscard]] static constexpr double statusBarHeight() { return 20; }

  // Screen settings for a run or a test: widths 320, 375 or 414 and heights such as 480, 568, 667 or 736.
  void configure(const Size& size, double scale);
  void reset() { configure(defaultSize(), 2); }
  [[nodiscard]] static constexpr Size defaultSize() { return {375, 667}; }

 private:
  Screen() = default;
  Size size_ = defaultSize();
  double scale_ = 2;
};

}  // namespace ui
