#pragma once

#include "Platform/UI/Controls/Control.h"

namespace ui {

// An on/off control, 51 × 31 points whatever frame it is given; a touch that ends inside flips it and
// sends value-changed.
class Switch : public Control {
 public:
  Switch();
  explicit Switch(const Rect& frame);

  [[nodiscard]] bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  [[nodiscard]] const Color& onTintColor() const { return onTint_; }
  void setOnTintColor(const Color& c);
  [[nodiscard]] const Color& thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(const Color& c);

  [[nodiscard]] static constexpr Size defaultSize() { return {51, 31}; }
  [[nodiscard]] Size sizeThatFits(const Size& size) const override { return defaultSize(); }
  void drawRect(const Rect& rect) override;
  void tintColorDidChange() override { setNeedsDisplay(); }

 protected:
  void didEndTracking(const Point& p, bool inside) override;

 private:
  bool on_ = false;
  Color onTint_ = Color::fromRGBA255(76, 217, 100);
  Color thumbTint_ = Color::white();
};

}  // namespace ui
