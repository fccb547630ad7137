/*
 * Keeps one table for the whole program from controllers to their tab bar controllers. Both sides
 * are weak, so a link keeps neither alive, and dead links are swept out at the next change.
 */
#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItemInternal.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"

#include <map>

namespace UIViewController_KRTabBarControllerItemInternal {

namespace {

using Links = std::map<std::weak_ptr<const ui::Responder>, std::weak_ptr<KRTabBarController>, std::owner_less<>>;

Links& links() {
  static Links table;
  return table;
}

}  // namespace

void rdv_setTabBarController(const ui::ViewController& controller,
                             const std::shared_ptr<KRTabBarController>& tabBarController) {
  auto key = controller.weak_from_this();
  // A controller that no shared pointer owns has no identity to file it under.
  if (key.expired()) {
    return;
  }
  auto& table = links();
  std::erase_if(table, [](const auto& entry) { return entry.first.expired() || entry.second.expired(); });
  if (tabBarController) {
    table.insert_or_assign(std::move(key), tabBarController);
  } else {
    table.erase(key);
  }
}

std::shared_ptr<KRTabBarController> linkedTabBarController(const ui::ViewController& controller) {
  const auto& table = links();
  // Keys compare by owner, so an expired entry keeps its place in the order and never matches a
  // newer controller.
  const auto it = table.find(controller.weak_from_this());
  return it == table.end() ? nullptr : it->second.lock();
}

}  // namespace UIViewController_KRTabBarControllerItemInternal
