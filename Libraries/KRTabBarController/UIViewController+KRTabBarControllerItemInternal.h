#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <memory>

class KRTabBarController;

// The link from a tab's controller to its tab bar controller, held weakly on neither side's account. Only the
// tab bar controller sets it. Main thread only.
namespace UIViewController_KRTabBarControllerItemInternal {

// Null unlinks.
void rdv_setTabBarController(const ui::ViewController& controller,
                             const std::shared_ptr<KRTabBarController>& tabBarController);
// The controller's own link, not its parents'.
[[nodiscard]] std::shared_ptr<KRTabBarController> linkedTabBarController(const ui::ViewController& controller);

}  // namespace UIViewController_KRTabBarControllerItemInternal
