/*
 * Keeps a coloured view at the back of the navigation bar. The setters store colour and alpha, and
 * place() applies both together with the frame, which each layout pass renews once the view
 * exists. colorLayer() creates that view on demand.
 */
#include "Platform/UI/Controllers/ColorLayerNavigationController.h"

#include "Platform/UI/Controllers/NavigationBar.h"

#include <algorithm>

namespace ui {

ColorLayerNavigationController::Ptr ColorLayerNavigationController::withRootViewController(
    const ViewController::Ptr& root) {
  auto nav = std::make_shared<ColorLayerNavigationController>();
  if (root) {
    nav->pushViewController(root, false);
  }
  return nav;
}

const View::Ptr& ColorLayerNavigationController::colorLayer() {
  // layer_ is assigned before place() runs, because place() calls colorLayer() again and would
  // otherwise recurse without end.
  if (!layer_) {
    layer_ = std::make_shared<View>();
    layer_->setUserInteractionEnabled(false);
    auto bar = navigationBar();
    bar->insertSubview(layer_, 0);
    // The layer starts above the bar's top edge, and clipping would cut that part off.
    bar->setClipsToBounds(false);
    place();
  }
  return layer_;
}

void ColorLayerNavigationController::setBarColor(std::optional<Color> color) {
  color_ = std::move(color);
  auto bar = navigationBar();
  if (color_) {
    // The layer does the colouring; the bar itself stays see-through.
    bar->setTranslucent(true);
    bar->setBarTintColor(std::nullopt);
  }
  place();
}

void ColorLayerNavigationController::setColorLayerAlpha(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  place();
}

void ColorLayerNavigationController::place() {
  const auto& layer = colorLayer();
  auto bar = navigationBar();
  layer->setHidden(!color_);
  layer->setBackgroundColor(color_);
  layer->setAlpha(alpha_);
  const Rect b = bar->bounds();
  // For a bar 44 high the layer runs from -20 and is 64 high, so both bottom edges meet.
  layer->setFrame({0, -StatusBarHeight, b.width(), b.height() + StatusBarHeight});
  bar->sendSubviewToBack(layer);
}

void ColorLayerNavigationController::viewWillLayoutSubviews() {
  NavigationController::viewWillLayoutSubviews();
  // Layout alone does not create the layer; it appears once a colour, an alpha or the view itself
  // is asked for.
  if (layer_) {
    place();
  }
}

}  // namespace ui
