#include "Classes/discover/KRPasscodeViewController.h"

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/KRNavManager.h"

#include "Libraries/NavProgress/UINavigationController+NavProgress.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Text/Font.h"

#include <cmath>

namespace {

const ui::Color kTextColor = ui::Color::fromRGBA255(77, 87, 107);

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const ui::Font& font) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(std::nullopt);
  label->setTextColor(kTextColor);
  label->setFont(font);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

QString KRPasscodeViewController::failuresKey() {
  const auto me = KRUserInfo::shareInfo()->me();
  return me ? QStringLiteral("kPasscodeFailedAttempts.%1").arg(me->id().toVariant().toString()) : QString();
}

KRPasscodeViewController::KRPasscodeViewController(KRPasscodeAction action)
    : action_(action),
      flow_(action, action == KRPasscodeActionUnlock && !failuresKey().isEmpty()
                        ? static_cast<int>(fnd::UserDefaults::standardUserDefaults()->integerForKey(failuresKey()))
                        : 0) {
  setTitle(flow_.title());
}

void KRPasscodeViewController::storeFailures() const {
  if (action_ != KRPasscodeActionUnlock || failuresKey().isEmpty()) return;
  // The fifth failure ends in a sign-out, after which the count starts again.
  const int kept = flow_.exhausted() ? 0 : flow_.failedAttempts();
  fnd::UserDefaults::standardUserDefaults()->setInteger(kept, failuresKey());
}

void KRPasscodeViewController::setMessage(const QString& message) {
  message_ = message;
  if (messageLabel_) messageLabel_->setText(message);
}

void KRPasscodeViewController::viewDidLoad() {
  KRSkinViewController::viewDidLoad();
  const double width = view()->bounds().width();
  const double top = 64;
  promptLabel_ = makeLabel(ui::Rect(0, top, width, 74), ui::Font::boldSystemFontOfSize(17));
  promptLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  view()->addSubview(promptLabel_);

  const double panelX = std::floor((width - 274) / 2);
  for (int i = 0; i < kLength; ++i) {
    auto circle = std::make_shared<ui::View>(ui::Rect(panelX + 16 + i * 66, top + 74 + 4, 44, 44));
    circle->setBackgroundColor(std::nullopt);
    circle->layer()->setCornerRadius(22);
    circle->layer()->setBorderWidth(2);
    circle->layer()->setBorderColor(kTextColor);
    view()->addSubview(circle);
    auto dot = std::make_shared<ui::View>(ui::Rect(12, 12, 20, 20));
    dot->setBackgroundColor(ui::Color::fromRGBA255(224, 36, 94));
    dot->layer()->setCornerRadius(10);
    dot->setHidden(true);
    circle->addSubview(dot);
    dots_[i] = dot;
  }

  field_ = std::make_shared<ui::TextField>(ui::Rect(panelX, top + 74, 274, 53));
  field_->setSecureTextEntry(true);
  field_->setKeyboardType(ui::KeyboardType::NumberPad);
  field_->setTextColor(ui::Color::fromRGBA255(59, 84, 133));
  field_->setBackgroundColor(std::nullopt);
  field_->setAlpha(0.02);  // takes the touches and the digits; the dots show them
  std::weak_ptr<ui::ViewController> weak = sharedController();
  field_->addTarget(
      [weak](ui::Control& control) {
        const auto me = std::static_pointer_cast<KRPasscodeViewController>(weak.lock());
        if (me) me->enterDigits(static_cast<ui::TextField&>(control).text());
      },
      ui::ControlEventEditingChanged);
  view()->addSubview(field_);

  messageLabel_ = makeLabel(ui::Rect(0, top + 127, width, 74), ui::Font::systemFontOfSize(14));
  messageLabel_->setText(message_);
  view()->addSubview(messageLabel_);
  failedBox_ = std::make_shared<ui::View>(ui::Rect(0, top + 151, 0, 26));
  failedBox_->setBackgroundColor(std::nullopt);
  failedBox_->setHidden(true);
  failedLabel_ = makeLabel(ui::Rect(10, 0, 0, 26), ui::Font::boldSystemFontOfSize(15));
  failedLabel_->setNumberOfLines(2);
  failedBox_->addSubview(failedLabel_);
  view()->addSubview(failedBox_);

  const auto tapped = [weak] {
    if (const auto me = std::static_pointer_cast<KRPasscodeViewController>(weak.lock())) me->cancel();
  };
  navigationItem()->setLeftBarButtonItem(
      action_ == KRPasscodeActionUnlock
          ? KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("注销"), weak, tapped)
          : KRNavManager::shareInstance()->createBarButtonItemWithKey(QStringLiteral("kCommonBackIconImage"), weak, tapped));
  if (flow_.failedAttempts() > 0) showFailedAttempts();
}

void KRPasscodeViewController::viewWillAppear(bool animated) {
  KRSkinViewController::viewWillAppear(animated);
  showPhase();
  if (field_) field_->becomeFirstResponder();
  if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(parentViewController())) {
    UINavigationController_NavProgress::finishNavProgress(*nav);
  }
}

// The field can take the focus only once it is in the window.
void KRPasscodeViewController::viewDidAppear(bool animated) {
  KRSkinViewController::viewDidAppear(animated);
  if (field_ && !field_->isFirstResponder()) field_->becomeFirstResponder();
}

int KRPasscodeViewController::shownDots() const {
  int shown = 0;
  for (const auto& dot : dots_) shown += dot && !dot->isHidden() ? 1 : 0;
  return shown;
}

void KRPasscodeViewController::showPhase() {
  if (field_) field_->setText(QString());
  if (promptLabel_) promptLabel_->setText(flow_.prompt());
  for (const auto& dot : dots_) {
    if (dot) dot->setHidden(true);
  }
}

void KRPasscodeViewController::enterDigits(const QString& digits) {
  if (judging_) return;  // clearing the field edits it again
  const QString entry = digits.left(kLength);
  for (int i = 0; i < kLength; ++i) {
    if (dots_[i]) dots_[i]->setHidden(i >= entry.size());
  }
  if (entry.size() < kLength) return;
  judging_ = true;
  const auto outcome = flow_.enter(entry);
  const auto target = delegate();
  switch (outcome) {
    case KRPasscodeFlow::Outcome::None: break;
    case KRPasscodeFlow::Outcome::NextPhase:
      if (action_ == KRPasscodeActionChange && flow_.phase() == 1) {
        resetFailedAttempts();
      } else {
        setMessage(QString());
      }
      showPhase();
      break;
    case KRPasscodeFlow::Outcome::Mismatch:
      setMessage(QString::fromUtf8(KRPasscodeFlow::kMismatchMessage));
      showPhase();
      break;
    case KRPasscodeFlow::Outcome::Failed:
      storeFailures();
      showFailedAttempts();
      showPhase();
      if (target) target->KRPasscodeViewControllerDidFailToEnterPasscode(*this, flow_.failedAttempts());
      if (flow_.exhausted()) cancel();
      break;
    case KRPasscodeFlow::Outcome::EnteredPasscode:
    case KRPasscodeFlow::Outcome::EnteredAlternative:
      if (field_) field_->resignFirstResponder();
      resetFailedAttempts();
      if (target && outcome == KRPasscodeFlow::Outcome::EnteredPasscode) target->KRPasscodeViewControllerDidEnterPasscode(*this);
      if (target && outcome == KRPasscodeFlow::Outcome::EnteredAlternative) {
        target->KRPasscodeViewControllerDidEnterAlternativePasscode(*this);
      }
      break;
    case KRPasscodeFlow::Outcome::SetPasscode:
      if (field_) field_->resignFirstResponder();
      if (target) target->KRPasscodeViewControllerDidSetPasscode(*this);
      break;
    case KRPasscodeFlow::Outcome::ChangedPasscode:
      if (target) target->KRPasscodeViewControllerDidChangePasscode(*this);
      break;
  }
  judging_ = false;
}

void KRPasscodeViewController::showFailedAttempts() {
  if (!failedLabel_) return;
  messageLabel_->setHidden(true);
  failedLabel_->setText(flow_.failureText());
  const double width = view()->bounds().width();
  const ui::Size fit = failedLabel_->sizeThatFits({width - 20, 60});
  const double boxWidth = fit.width + 20;
  failedBox_->setFrame(ui::Rect(std::floor((width - boxWidth) / 2), failedBox_->frame().origin.y, boxWidth, 26));
  failedLabel_->setFrame(ui::Rect(10, std::floor((26 - fit.height) / 2), fit.width, fit.height));
  failedBox_->setHidden(false);
}

void KRPasscodeViewController::resetFailedAttempts() {
  if (messageLabel_) messageLabel_->setHidden(false);
  if (failedBox_) failedBox_->setHidden(true);
  storeFailures();
}

void KRPasscodeViewController::cancel() {
  if (const auto target = delegate()) target->KRPasscodeViewControllerDidCancel(*this);
}
