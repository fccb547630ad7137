/*
 * Builds a navigation controller around an optional root and styles its bar: the skin's
 * background, a white tint, then the skin's title font and colour.
 */
#include "Classes/shell/widgets/KRBaseNavController.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

KRBaseNavController::Ptr KRBaseNavController::withRootViewController(const ui::ViewController::Ptr& root) {
  auto nav = std::make_shared<KRBaseNavController>();
  // A null root leaves the stack empty, but the bar is styled all the same.
  if (root) nav->pushViewController(root, false);
  const auto& skin = *KRSkinManager::shareInstance();
  const auto& bar = nav->navigationBar();
  KRApplyNavBarSkin(*bar);
  bar->setTintColor(ui::Color::white());
  bar->setTitleTextAttributes(ui::TextAttributes(skin.fontWithKey(QStringLiteral("kNavbarTitleFont")),
                                                 skin.colorWithKey(QStringLiteral("kNavbarTitleColor"))));
  return nav;
}
