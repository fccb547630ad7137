#include "Classes/discover/KRPasscodeViewController.h"

#include "Classes/shell/KRNavManager.h"

#include "Libraries/NavProgress/UINavigationController+NavProgress.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"

void KRPasscodeViewController::viewDidLoad() {
  KRSkinViewController::viewDidLoad();
  setTitle(QStringLiteral("输入密码"));
  const double width = view()->bounds().width();
  field_ = std::make_shared<ui::TextField>(ui::Rect((width - 160) / 2, 120, 160, 44));
  field_->setSecureTextEntry(true);
  field_->setKeyboardType(ui::KeyboardType::NumberPad);
  field_->setTextAlignment(ui::TextAlignment::Center);
  field_->setBackgroundColor(ui::Color::white());
  std::weak_ptr<ui::ViewController> weak = sharedController();
  field_->addTarget(
      [weak](ui::Control& control) {
        const auto me = std::static_pointer_cast<KRPasscodeViewController>(weak.lock());
        if (me) me->enterDigits(static_cast<ui::TextField&>(control).text());
      },
      ui::ControlEventEditingChanged);
  view()->addSubview(field_);
  if (action_ == KRPasscodeActionUnlock) {
    navigationItem()->setLeftBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithTitle(
        QStringLiteral("注销"), weak, [weak] {
          if (const auto me = std::static_pointer_cast<KRPasscodeViewController>(weak.lock())) me->cancel();
        }));
  }
}

void KRPasscodeViewController::viewWillAppear(bool animated) {
  KRSkinViewController::viewWillAppear(animated);
  if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(parentViewController())) {
    UINavigationController_NavProgress::finishNavProgress(*nav);
  }
  if (field_) field_->becomeFirstResponder();
}

void KRPasscodeViewController::enterDigits(const QString& digits) {
  if (digits.size() < kLength) return;
  // The digits may be the field's own text, which clearing the field empties.
  const QString entry = digits.left(kLength);
  if (field_) field_->setText(QString());
  if (entry == passcode_) {
    if (const auto target = delegate()) target->KRPasscodeViewControllerDidEnterPasscode(*this);
    return;
  }
  ++failedAttempts_;
}

void KRPasscodeViewController::cancel() {
  if (const auto target = delegate()) target->KRPasscodeViewControllerDidCancel(*this);
}
