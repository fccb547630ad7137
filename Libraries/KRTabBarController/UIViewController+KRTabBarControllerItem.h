#pragma once

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Libraries/KRTabBarController/KRTabBarItem.h"
#include "Platform/UI/Controllers/ViewController.h"

// How any screen finds the tab bar controller it lives in and its own item there. Main thread only.
namespace UIViewController_KRTabBarControllerItem {

// The controller's own link, else its parent's answer: a tab's root screen finds it through its navigation
// controller.
[[nodiscard]] KRTabBarController::Ptr rdv_tabBarController(const ui::ViewController& controller);
// The bar's item at the controller's tab; null outside a tab.
[[nodiscard]] KRTabBarItem::Ptr rdv_tabBarItem(const ui::ViewController& controller);
// Puts the item in that tab's place on the bar; nothing outside a tab.
void rdv_setTabBarItem(const ui::ViewController& controller, const KRTabBarItem::Ptr& item);

}  // namespace UIViewController_KRTabBarControllerItem
