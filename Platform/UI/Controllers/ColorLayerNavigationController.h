#pragma once

#include "Platform/UI/Controllers/NavigationController.h"

#include <optional>

namespace ui {

// A navigation controller whose bar shows a translucent layer of one colour behind its items, reaching up
// under the status bar; screens built on it set the colour (or none, for an image background).
class ColorLayerNavigationController : public NavigationController {
 public:
  using Ptr = std::shared_ptr<ColorLayerNavigationController>;

  static constexpr double StatusBarHeight = 20;
  static constexpr double DefaultLayerAlpha = 0.85;

  ColorLayerNavigationController() = default;
  [[nodiscard]] static Ptr withRootViewController(const ViewController::Ptr& root);

  [[nodiscard]] const std::optional<Color>& barColor() const { return color_; }
  // None hides the layer.
  void setBarColor(std::optional<Color> color);
  [[nodiscard]] double colorLayerAlpha() const { return alpha_; }
  void setColorLayerAlpha(double alpha);
  // The layer's view inside the navigation bar, made on first use.
  [[nodiscard]] const View::Ptr& colorLayer();

  void viewWillLayoutSubviews() override;

 private:
  void place();

  std::optional<Color> color_;
  double alpha_ = DefaultLayerAlpha;
  View::Ptr layer_;
};

}  // namespace ui
