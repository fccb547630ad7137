#pragma once

#include "Classes/shell/widgets/KRBaseNavController.h"
#include "Classes/shell/widgets/KRTipsButton.h"

#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Drawing/Image.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The badge button of a navigation bar: its badge sits 10 pt further right than a plain badge button's.
class KRNavBarTipsButton : public KRTipsButton {
 public:
  static constexpr double kSide = 30;
  static constexpr double kBadgeShift = 10;
  KRNavBarTipsButton();
  void layoutSubviews() override;
};

// Makes the program's navigation controllers and the skinned bar buttons. Main thread only.
class KRNavManager final {
 public:
  using Action = std::function<void()>;

  [[nodiscard]] static std::shared_ptr<KRNavManager> shareInstance();

  [[nodiscard]] KRBaseNavController::Ptr createNoRotateNavControllerWithRootController(
      const ui::ViewController::Ptr& root);
  [[nodiscard]] KRBaseNavController::Ptr createNavControllerWithRootController(const ui::ViewController::Ptr& root);

  // The action runs only while `target` lives.
  [[nodiscard]] ui::BarButtonItem::Ptr createBarButtonItemWitImage(const ui::Image::Ptr& image,
                                                                   const std::weak_ptr<const void>& target,
                                                                   Action action);
  [[nodiscard]] ui::BarButtonItem::Ptr createBarButtonItemWithKey(const QString& key,
                                                                  const std::weak_ptr<const void>& target,
                                                                  Action action);
  // The right items of a bar whose badge button is its right-most one: a fixed space keeps room beside the button,
  // as its badge reaches past the button's right side further than the bar's margin, so that a badge of up to
  // three digits stays whole on the screen.
  [[nodiscard]] static std::vector<ui::BarButtonItem::Ptr> withBadgeRoom(const ui::BarButtonItem::Ptr& badgeButton);
  [[nodiscard]] ui::BarButtonItem::Ptr createBarButtonItemWithTitle(const QString& title,
                                                                    const std::weak_ptr<const void>& target,
                                                                    Action action);
};
