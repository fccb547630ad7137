#include "Classes/shell/widgets/KRNavManager.h"

#include "Classes/shell/services/KRSkinManager.h"

KRNavBarTipsButton::KRNavBarTipsButton() : KRTipsButton(ui::ButtonType::Custom) {
  setFrame({0, 0, kSide, kSide});
  tipsLabel()->setBackgroundColor(ui::Color::red());
}

void KRNavBarTipsButton::layoutSubviews() {
  KRTipsButton::layoutSubviews();
  const ui::Point c = tipsLabel()->center();
  tipsLabel()->setCenter({c.x + kBadgeShift, c.y});
}

std::shared_ptr<KRNavManager> KRNavManager::shareInstance() {
  static const auto instance = std::make_shared<KRNavManager>();
  return instance;
}

KRBaseNavController::Ptr KRNavManager::createNoRotateNavControllerWithRootController(
    const ui::ViewController::Ptr& root) {
  return KRBaseNavController::withRootViewController(root);
}

KRBaseNavController::Ptr KRNavManager::createNavControllerWithRootController(const ui::ViewController::Ptr& root) {
  return createNoRotateNavControllerWithRootController(root);
}

ui::BarButtonItem::Ptr KRNavManager::createBarButtonItemWitImage(const ui::Image::Ptr& image,
                                                                 const std::weak_ptr<const void>& target,
                                                                 Action action) {
  auto button = std::make_shared<KRNavBarTipsButton>();
  KRTipsButton::attachBadge(button);
  button->setImage(image, ui::ControlStateNormal);
  button->addTarget(
      target,
      [action = std::move(action)](ui::Control&) {
        if (action) action();
      },
      ui::ControlEventTouchUpInside);
  return ui::BarButtonItem::withCustomView(button);
}

ui::BarButtonItem::Ptr KRNavManager::createBarButtonItemWithKey(const QString& key,
                                                                const std::weak_ptr<const void>& target,
                                                                Action action) {
  return createBarButtonItemWitImage(KRSkinManager::shareInstance()->imageWithKey(key), target, std::move(action));
}

ui::BarButtonItem::Ptr KRNavManager::createBarButtonItemWithTitle(const QString& title,
                                                                  const std::weak_ptr<const void>& target,
                                                                  Action action) {
  auto item = ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Plain);
  item->setAction([target, action = std::move(action)](ui::BarButtonItem&) {
    if (!target.expired() && action) action();
  });
  return item;
}
