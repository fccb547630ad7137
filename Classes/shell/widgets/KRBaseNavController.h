#pragma once

#include "Platform/UI/Controllers/ColorLayerNavigationController.h"

#include <memory>

// The navigation controller of every stack: a skinned bar with white bar buttons and the skin's title text,
// portrait only.
class KRBaseNavController : public ui::ColorLayerNavigationController {
 public:
  using Ptr = std::shared_ptr<KRBaseNavController>;

  [[nodiscard]] static Ptr withRootViewController(const ui::ViewController::Ptr& root);

  [[nodiscard]] bool shouldAutorotate() const override { return false; }
  [[nodiscard]] unsigned supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  void navBack() { popViewControllerAnimated(true); }
};
