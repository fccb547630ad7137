#include "Libraries/KRPasscode/KRPasscodeViewController.h"

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Libraries/NavProgress/UINavigationController+NavProgress.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Text/Font.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const ui::Color kTextColor = ui::Color::fromRGBA255(77, 87, 107);
constexpr double kSlideDuration = 0.3;

const ui::Color kBoxBorderColor = ui::Color::fromRGBA255(166, 171, 179);

// The texts are embossed: a white shadow one point below (above for the failure box).
std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const ui::Font& font, double shadowY = 1) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(std::nullopt);
  label->setTextColor(kTextColor);
  label->setFont(font);
  label->setShadowColor(ui::Color::white());
  label->setShadowOffset({0, shadowY});
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

namespace {

// The unlock screens made, to tell whether one is up (the profile refresh must not take the lock away under it).
std::vector<std::weak_ptr<KRPasscodeViewController>>& unlockScreens() {
  static std::vector<std::weak_ptr<KRPasscodeViewController>> screens;
  return screens;
}

// The number pad gives digits only; a hardware keyboard gives whatever is typed.
QString digitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') digits += c;
  }
  return digits;
}

}  // namespace

bool KRPasscodeViewController::isUnlockScreenShown() {
  auto& screens = unlockScreens();
  std::erase_if(screens, [](const auto& weak) { return weak.expired(); });
  return std::any_of(screens.begin(), screens.end(), [](const auto& weak) {
    const auto screen = weak.lock();
    return screen && screen->isViewLoaded() && screen->view()->window() != nullptr;
  });
}

// The account state forgets this key when it is cleared at sign-out.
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
  setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
}

// Even the fifth failure stays until the sign-out it leads to has cleared the account.
void KRPasscodeViewController::storeFailures() const {
  if (action_ != KRPasscodeActionUnlock || failuresKey().isEmpty()) return;
  fnd::UserDefaults::standardUserDefaults()->setInteger(flow_.failedAttempts(), failuresKey());
}

void KRPasscodeViewController::setMessage(const QString& message) {
  message_ = message;
  if (messageLabel_) messageLabel_->setText(message);
}

void KRPasscodeViewController::viewDidLoad() {
  KRSkinViewController::viewDidLoad();
  if (action_ == KRPasscodeActionUnlock) {
    unlockScreens().push_back(std::static_pointer_cast<KRPasscodeViewController>(sharedController()));
  }
  const double width = view()->bounds().width();
  contentView_ = std::make_shared<ui::View>(ui::Rect(0, 64, width, view()->bounds().height() - 44));
  contentView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  contentView_->setBackgroundColor(std::nullopt);
  view()->addSubview(contentView_);
  if (backgroundView_) contentView_->addSubview(backgroundView_);
  const double top = 0;
  promptLabel_ = makeLabel(ui::Rect(0, top, width, 74), ui::Font::boldSystemFontOfSize(17));
  promptLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  contentView_->addSubview(promptLabel_);

  const double panelX = std::floor((width - 274) / 2);
  for (int i = 0; simple_ && i < kLength; ++i) {
    auto circle = std::make_shared<ui::View>(ui::Rect(panelX + 16 + i * 66, top + 74 + 4, 44, 44));
    circle->setBackgroundColor(std::nullopt);
    circle->layer()->setCornerRadius(22);
    circle->layer()->setBorderWidth(2);
    circle->layer()->setBorderColor(kTextColor);
    contentView_->addSubview(circle);
    auto dot = std::make_shared<ui::View>(ui::Rect(12, 12, 20, 20));
    dot->setBackgroundColor(ui::Color::fromRGBA255(224, 36, 94));
    dot->layer()->setCornerRadius(10);
    dot->setHidden(true);
    circle->addSubview(dot);
    dots_[i] = dot;
  }

  const ui::Rect panel(panelX, top + 74, 274, 53);
  if (simple_) {
    field_ = std::make_shared<ui::TextField>(panel);
    field_->setHidden(true);  // takes the digits and draws nothing, caret included: the dots show them
    contentView_->addSubview(field_);
  } else {
    entryBox_ = std::make_shared<ui::View>(panel.insetBy(8, 8));
    entryBox_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
    entryBox_->setBackgroundColor(ui::Color::white());
    entryBox_->layer()->setBorderWidth(1);
    entryBox_->layer()->setBorderColor(kBoxBorderColor);
    entryBox_->layer()->setCornerRadius(5);
    entryBox_->layer()->setShadowColor(ui::Color::white());
    entryBox_->layer()->setShadowOffset({0, 1});
    entryBox_->layer()->setShadowOpacity(1);
    entryBox_->layer()->setShadowRadius(0);
    field_ = std::make_shared<ui::TextField>(entryBox_->bounds().insetBy(6, 6));
    entryBox_->addSubview(field_);
    contentView_->addSubview(entryBox_);
  }
  field_->setSecureTextEntry(true);
  field_->setKeyboardType(ui::KeyboardType::NumberPad);
  field_->setTextColor(ui::Color::fromRGBA255(59, 84, 133));
  field_->setBackgroundColor(std::nullopt);
  std::weak_ptr<ui::ViewController> weak = sharedController();
  field_->addTarget(
      [weak](ui::Control& control) {
        const auto me = std::static_pointer_cast<KRPasscodeViewController>(weak.lock());
        if (me) me->enterDigits(static_cast<ui::TextField&>(control).text());
      },
      ui::ControlEventEditingChanged);
  // Whatever hides the number pad while the screen shows (an alert, the system), it comes back.
  fnd::NotificationCenter::defaultCenter().addObserver(
      std::static_pointer_cast<KRPasscodeViewController>(sharedController()), &KRPasscodeViewController::showKeyboard,
      ui::KeyboardDidHideNotification);

  messageLabel_ = makeLabel(ui::Rect(0, top + 127, width, 74), ui::Font::systemFontOfSize(14));
  messageLabel_->setText(message_);
  contentView_->addSubview(messageLabel_);
  failedBox_ = std::make_shared<ui::View>(ui::Rect(0, top + 151, 0, 26));
  failedBox_->setBackgroundColor(std::nullopt);
  failedBox_->setHidden(true);
  failedLabel_ = makeLabel(ui::Rect(10, 0, 0, 26), ui::Font::boldSystemFontOfSize(15), -1);
  failedLabel_->setNumberOfLines(2);
  failedBox_->addSubview(failedLabel_);
  contentView_->addSubview(failedBox_);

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
  const int previousPhase = flow_.phase();
  flow_.restart();
  showScreenForPhase(previousPhase, false);
  if (field_) field_->becomeFirstResponder();
  if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(parentViewController())) {
    UINavigationController_NavProgress::finishNavProgress(*nav);
  }
}

// The field can take the focus only once it is in the window.
void KRPasscodeViewController::viewDidAppear(bool animated) {
  KRSkinViewController::viewDidAppear(animated);
  // Five failures kept from before (the program died on the way out): no sixth guess, the sign-out goes on.
  if (flow_.exhausted()) {
    if (field_) field_->resignFirstResponder();
    cancel();
    return;
  }
  if (field_ && !field_->isFirstResponder()) field_->becomeFirstResponder();
}

int KRPasscodeViewController::shownDots() const {
  int shown = 0;
  for (const auto& dot : dots_) shown += dot && !dot->isHidden() ? 1 : 0;
  return shown;
}

void KRPasscodeViewController::showKeyboard(const fnd::Notification&) {
  if (field_ && isVisible() && !flow_.exhausted() && !field_->isFirstResponder()) field_->becomeFirstResponder();
}

void KRPasscodeViewController::showScreenForPhase(int previousPhase, bool animated) {
  animated = animated && contentView_;
  const bool forward = flow_.phase() > previousPhase;
  if (animated) {
    if (snapshotView_) snapshotView_->removeFromSuperview();
    // The old phase, as it still shows, leaves on one side while the new one comes in from the other.
    const ui::Rect bounds = contentView_->bounds();
    snapshotView_ = std::make_shared<ui::ImageView>(contentView_->snapshotImage());
    snapshotView_->setFrame(ui::Rect(forward ? -bounds.width() : bounds.width(), 0, bounds.width(), bounds.height()));
    contentView_->addSubview(snapshotView_);
  }
  if (field_) field_->setText(QString());
  if (promptLabel_) promptLabel_->setText(flow_.prompt());
  for (const auto& dot : dots_) {
    if (dot) dot->setHidden(true);
  }
  updateSubmitButton();
  if (!animated) return;
  const ui::Rect home = contentView_->frame();
  ui::Rect start = home;
  start.origin.x += forward ? home.width() : -home.width();
  contentView_->setFrame(start);
  const auto weak = std::weak_ptr<KRPasscodeViewController>(
      std::static_pointer_cast<KRPasscodeViewController>(sharedController()));
  const std::weak_ptr<ui::ImageView> leaving = snapshotView_;
  ui::ViewAnimation::animateWithDuration(
      kSlideDuration, [content = contentView_, home] { content->setFrame(home); },
      [weak, leaving](bool) {
        const auto snapshot = leaving.lock();
        if (!snapshot) return;
        snapshot->removeFromSuperview();
        const auto me = weak.lock();
        if (me && me->snapshotView_ == snapshot) me->snapshotView_.reset();
      });
}

void KRPasscodeViewController::updateSubmitButton() {
  if (simple_ || !isViewLoaded()) return;
  // The system's Done where a new code is confirmed or the old one given, "下一步" where another phase follows.
  const int phase = flow_.phase();
  const bool done = (action_ == KRPasscodeActionSet && phase == 1) ||
                    (action_ == KRPasscodeActionChange && (phase == 0 || phase == 2));
  const std::weak_ptr<ui::ViewController> weak = sharedController();
  const auto tapped = [weak] {
    if (const auto me = std::static_pointer_cast<KRPasscodeViewController>(weak.lock())) me->submit();
  };
  auto item = done ? ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Done, [tapped](ui::BarButtonItem&) { tapped(); })
                   : KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("下一步"), weak, tapped);
  item->setEnabled(field_ && !field_->text().isEmpty());
  navigationItem()->setRightBarButtonItem(item);
}

void KRPasscodeViewController::submit() {
  if (simple_ || !field_ || field_->text().isEmpty() || judging_ || flow_.exhausted()) return;
  handleCompleteField(field_->text(), true);
}

void KRPasscodeViewController::enterDigits(const QString& typed) {
  if (judging_) return;  // clearing the field edits it again
  const QString digits = digitsOf(typed);
  if (field_ && (digits != typed || flow_.exhausted())) {
    judging_ = true;
    field_->setText(flow_.exhausted() ? QString() : digits);
    judging_ = false;
  }
  // After the fifth failure nothing more is judged: the screen is on its way out.
  if (flow_.exhausted()) return;
  if (!simple_) {
    if (const auto item = navigationItem()->rightBarButtonItem()) item->setEnabled(!digits.isEmpty());
    return;
  }
  const QString entry = digits.left(kLength);
  for (int i = 0; i < kLength; ++i) {
    if (dots_[i]) dots_[i]->setHidden(i >= entry.size());
  }
  if (entry.size() < kLength) return;
  handleCompleteField(digits, false);
}

void KRPasscodeViewController::handleCompleteField(const QString& entry, bool freeForm) {
  judging_ = true;
  const int previousPhase = flow_.phase();
  const auto outcome = flow_.enter(entry, freeForm);
  const auto target = delegate();
  switch (outcome) {
    case KRPasscodeFlow::Outcome::None: break;
    case KRPasscodeFlow::Outcome::NextPhase:
      if (action_ == KRPasscodeActionChange && flow_.phase() == 1) {
        resetFailedAttempts();
      } else {
        setMessage(QString());
      }
      showScreenForPhase(previousPhase, true);
      break;
    case KRPasscodeFlow::Outcome::Mismatch:
      setMessage(QString::fromUtf8(KRPasscodeFlow::kMismatchMessage));
      showScreenForPhase(previousPhase, true);
      break;
    case KRPasscodeFlow::Outcome::Failed:
      storeFailures();
      showFailedAttempts();
      showScreenForPhase(previousPhase, false);
      if (target) target->KRPasscodeViewControllerDidFailToEnterPasscode(*this, flow_.failedAttempts());
      if (flow_.exhausted()) {
        if (field_) field_->resignFirstResponder();
        cancel();
      }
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
  const double width = contentView_->bounds().width();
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
