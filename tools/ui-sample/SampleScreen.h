/*
 * Builds a navigation controller around one page and returns it ready to be set as a window's
 * root. The page creates its views in viewDidLoad and hands them to its root view, so the
 * controller keeps no pointers of its own. After that the only behaviour is the button's handler,
 * which reads the card's current background to choose the next one. The colour functions serve
 * both the setup and that handler.
 */
#pragma once

// A small screen made only of the platform layer: a navigation controller with a tinted bar, a title and
// bar buttons, and a page with a card, a label and a button that toggles the card's colour with an
// animation. The UI tests render it; korrin-ui-sample shows it.

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <memory>

namespace uisample {

// The static is built on the first call, so it does not depend on initialization order between
// source files.
inline const ui::Color& barColor() {
  static const ui::Color c = ui::Color::fromRGBA255(0xF0, 0x60, 0x80);
  return c;
}
inline const ui::Color& cardColor() {
  static const ui::Color c = ui::Color::fromRGBA255(0x40, 0x80, 0xE0);
  return c;
}
inline const ui::Color& buttonColor() {
  static const ui::Color c = ui::Color::fromRGBA255(0x30, 0xB0, 0x60);
  return c;
}

enum Tags { kCardTag = 1, kLabelTag = 2, kButtonTag = 3 };

class SamplePage final : public ui::ViewController {
 public:
  void viewDidLoad() override {
    setTitle(QStringLiteral("Korrin"));
    view()->setBackgroundColor(ui::Color::white());
    // Frames assume a page 375 wide: 20 + 335 + 20 here, and 110 + 155 + 110 for the button.
    auto card = std::make_shared<ui::View>(ui::Rect{20, 84, 335, 120});
    card->setTag(kCardTag);
    card->setBackgroundColor(cardColor());
    card->layer()->setCornerRadius(10);
    card->layer()->setShadowOpacity(0.3);
    card->layer()->setShadowOffset({0, 2});
    view()->addSubview(card);

    auto label = std::make_shared<ui::Label>(ui::Rect{20, 224, 335, 30});
    label->setTag(kLabelTag);
    label->setText(QStringLiteral("Hello from the platform layer"));
    label->setTextColor(ui::Color::darkGray());
    label->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(label);

    auto button = std::make_shared<ui::Button>(ui::Rect{110, 280, 155, 44});
    button->setTag(kButtonTag);
    button->setBackgroundColor(buttonColor());
    button->layer()->setCornerRadius(8);
    button->setTitle(QStringLiteral("Tap me"), ui::ControlStateNormal);
    button->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
    // A weak pointer keeps the handler from extending the card's life; once the card is gone, a
    // tap does nothing.
    std::weak_ptr<ui::View> weakCard = card;
    button->addTarget(
        [weakCard](ui::Control&) {
          auto c = weakCard.lock();
          if (!c) {
            return;
          }
          // The background is the only toggle state: the first tap finds cardColor and switches to
          // barColor, and any other colour goes back to cardColor.
          const bool blue = c->backgroundColor() == cardColor();
          // The block captures the locals c and blue by reference, so it must run before this
          // handler returns.
          ui::ViewAnimation::animateWithDuration(0.3, [&] { c->setBackgroundColor(blue ? barColor() : cardColor()); });
        },
        ui::ControlEventTouchUpInside);
    view()->addSubview(button);

    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(QStringLiteral("Edit")));
  }
};

inline std::shared_ptr<ui::NavigationController> makeSampleScreen() {
  auto nav = ui::NavigationController::withRootViewController(std::make_shared<SamplePage>());
  auto bar = nav->navigationBar();
  bar->setBarTintColor(barColor());
  bar->setTintColor(ui::Color::white());
  bar->setTitleTextAttributes(ui::TextAttributes(std::nullopt, ui::Color::white()));
  return nav;
}

}  // namespace uisample
