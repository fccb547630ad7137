/*
 * Makes the navigation controllers and bar buttons that screens use. Image buttons are custom
 * views carrying a badge, and withBadgeRoom pairs such an item with a spacer so the badge has
 * space beside it; title buttons are plain items without one. The skin-key variant only looks up
 * the image and passes it on to the image variant.
 */
#include "Classes/shell/widgets/KRNavManager.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Controllers/NavigationBar.h"

namespace {
// How far the badge reaches past the button's right side, and the room right of the button that keeps it a few
// points clear of the screen's edge.
constexpr double kBadgeReach = KRTipsButton::kOffsetRight + KRNavBarTipsButton::kBadgeShift +
                               (3 * KRTipsButton::kWidthPerCharacter + KRTipsButton::kPillPadding) / 2 -
                               KRNavBarTipsButton::kSide / 2;
// The bar's margin already provides part of the space, so only the rest is reserved, plus 3
// points. The reach is worked out for a three-character badge; a change to the pill's sizes
// carries through to here.
constexpr double kBadgeRoom = kBadgeReach - ui::NavigationBar::kMargin + 3;
}  // namespace

KRNavBarTipsButton::KRNavBarTipsButton() : KRTipsButton(ui::ButtonType::Custom) {
  setFrame({0, 0, kSide, kSide});
  tipsLabel()->setBackgroundColor(ui::Color::red());
}

void KRNavBarTipsButton::layoutSubviews() {
  KRTipsButton::layoutSubviews();
  const ui::Point c = tipsLabel()->center();
  // Shifts the centre that the base layout has just set, so the base call has to stay first.
  tipsLabel()->setCenter({c.x + kBadgeShift, c.y});
}

std::shared_ptr<KRNavManager> KRNavManager::shareInstance() {
  // Created on the first call and shared by all callers; the language makes this initialisation
  // thread-safe.
  static const auto instance = std::make_shared<KRNavManager>();
  return instance;
}

KRBaseNavController::Ptr KRNavManager::createNoRotateNavControllerWithRootController(
    const ui::ViewController::Ptr& root) {
  return KRBaseNavController::withRootViewController(root);
}

KRBaseNavController::Ptr KRNavManager::createNavControllerWithRootController(const ui::ViewController::Ptr& root) {
  // Both creation methods give the same portrait-only controller.
  return createNoRotateNavControllerWithRootController(root);
}

ui::BarButtonItem::Ptr KRNavManager::createBarButtonItemWitImage(const ui::Image::Ptr& image,
                                                                 const std::weak_ptr<const void>& target,
                                                                 Action action) {
  auto button = std::make_shared<KRNavBarTipsButton>();
  // Takes the button's shared pointer, so it has to follow make_shared and cannot be done in the
  // button's constructor.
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

std::vector<ui::BarButtonItem::Ptr> KRNavManager::withBadgeRoom(const ui::BarButtonItem::Ptr& badgeButton) {
  auto room = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::FixedSpace);
  room->setWidth(kBadgeRoom);
  // The spacer comes first and is meant to lie to the right of the button, so the order matters to
  // the bar.
  return {room, badgeButton};
}

ui::BarButtonItem::Ptr KRNavManager::createBarButtonItemWithTitle(const QString& title,
                                                                  const std::weak_ptr<const void>& target,
                                                                  Action action) {
  auto item = ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Plain);
  item->setAction([target, action = std::move(action)](ui::BarButtonItem&) {
    // The target is held weakly and checked at each tap: the item does not keep it alive, and once
    // it is gone a tap does nothing.
    if (!target.expired() && action) action();
  });
  return item;
}
