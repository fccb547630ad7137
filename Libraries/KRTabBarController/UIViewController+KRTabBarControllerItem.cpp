/*
 * Finds a screen's tab bar controller by walking up the parents until one has a link, then uses
 * that controller's index to read or replace the matching item on the bar. A screen outside a tab
 * gets null or no effect.
 */
#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"

#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItemInternal.h"

namespace UIViewController_KRTabBarControllerItem {

KRTabBarController::Ptr rdv_tabBarController(const ui::ViewController& controller) {
  if (auto linked = UIViewController_KRTabBarControllerItemInternal::linkedTabBarController(controller)) {
    return linked;
  }
  const auto parent = controller.parentViewController();
  return parent ? rdv_tabBarController(*parent) : nullptr;
}

KRTabBarItem::Ptr rdv_tabBarItem(const ui::ViewController& controller) {
  const auto tabs = rdv_tabBarController(controller);
  if (!tabs) {
    return nullptr;
  }
  const auto index = tabs->indexForViewController(controller);
  const auto& items = tabs->tabBar()->items();
  // The bar's list can be shorter than the controllers' list, so the index is checked against it
  // too.
  return index && *index < items.size() ? items[*index] : nullptr;
}

void rdv_setTabBarItem(const ui::ViewController& controller, const KRTabBarItem::Ptr& item) {
  const auto tabs = rdv_tabBarController(controller);
  if (!tabs || !item) {
    return;
  }
  const auto index = tabs->indexForViewController(controller);
  // A copy, changed in one place and handed back whole through setItems.
  auto items = tabs->tabBar()->items();
  if (!index || *index >= items.size()) {
    return;
  }
  items[*index] = item;
  tabs->tabBar()->setItems(std::move(items));
}

}  // namespace UIViewController_KRTabBarControllerItem
