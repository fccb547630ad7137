/*
 * Lets the user replace the account's e-mail after entering the current password. The page builds
 * its form once on load, and on short screens slides up while the keyboard is shown. Pressing the
 * button runs the local checks, then a possible address correction, then the request. On success
 * the new address goes into the shared user info, is archived and announced, and the page returns
 * to the root.
 */
#include "Classes/account/KRChangeEmailViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountFormStyle.h"
#include "Classes/account/KREmailFixup.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

namespace {}  // namespace

KRChangeEmailViewController::~KRChangeEmailViewController() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

void KRChangeEmailViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("更改注册邮箱"));
  view()->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  // Both the observers and the callbacks below need a shared handle to this page, so it must
  // already be owned by a shared_ptr when the view loads.
  const auto self = std::dynamic_pointer_cast<KRChangeEmailViewController>(sharedController());
  std::weak_ptr<KRChangeEmailViewController> weak = self;
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.addObserver(self, &KRChangeEmailViewController::keyboardWillShow, ui::KeyboardWillShowNotification);
  center.addObserver(self, &KRChangeEmailViewController::keyboardWillHide, ui::KeyboardWillHideNotification);
  // The page owns its view and the view owns this recognizer, so a strong capture would form a
  // cycle and keep the page alive.
  auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto page = weak.lock()) page->bgClicked();
  });
  // Lets touches still reach the fields and the button beneath the tap that closes the keyboard.
  tap->setCancelsTouchesInView(false);
  view()->addGestureRecognizer(tap);

  const double width = ui::Screen::mainScreen().bounds().size.width;
  // The height of 81 is two 40-point fields plus the 1-point line between them: e-mail at 0 to 40,
  // line at 40, password from 41.
  contentView_ = std::make_shared<ui::View>(ui::Rect{10, 84, width - 20, 81});
  contentView_->setBackgroundColor(ui::Color::white());
  contentView_->setClipsToBounds(true);
  contentView_->layer()->setCornerRadius(8);
  contentView_->layer()->setBorderWidth(0.5);
  contentView_->layer()->setBorderColor(ui::Color::fromHex(0xCCCCCC));
  view()->addSubview(contentView_);

  emailField_ = std::make_shared<KREmailAutocompleteTextField>(ui::Rect{0, 0, width - 20, 40});
  emailField_->setPlaceholder(QStringLiteral("请输入新的注册邮箱"));
  emailField_->setKeyboardType(ui::KeyboardType::EmailAddress);
  emailField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  passwordField_ = std::make_shared<ui::TextField>(ui::Rect{0, 41, width - 20, 40});
  passwordField_->setPlaceholder(QStringLiteral("请输入账号密码"));
  passwordField_->setSecureTextEntry(true);
  passwordField_->setKeyboardType(ui::KeyboardType::ASCIICapable);
  passwordField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  emailField_->setLeftView(KRAccountFormStyle::fieldIcon(
      KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("register_ico_mail")), {26, 10}));
  passwordField_->setLeftView(KRAccountFormStyle::fieldIcon(
      KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("register_ico_password")), {26, 10}));
  // The e-mail field is converted explicitly because a braced list in a range-for needs one
  // element type, and its own pointer type is a derived one.
  for (const std::shared_ptr<ui::TextField>& field : {std::shared_ptr<ui::TextField>(emailField_), passwordField_}) {
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setDelegate(weak);
    field->setFont(ui::Font::systemFontOfSize(16));
    field->setContentVerticalAlignment(ui::ControlContentVerticalAlignment::Center);
    contentView_->addSubview(field);
  }
  auto line = std::make_shared<ui::View>(ui::Rect{0, 40, width - 20, 1});
  line->setBackgroundColor(ui::Color::fromHex(0xCCCCCC));
  contentView_->addSubview(line);

  doneButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  // Placed from the form's lower edge: 84 + 81 + 20 puts the top at 185, so a change to the form's
  // height moves the button too.
  doneButton_->setFrame({10, contentView_->frame().maxY() + 20, width - 20, 39});
  doneButton_->setBackgroundImage(KRAccountFormStyle::redButtonImage(), ui::ControlStateNormal);
  doneButton_->setTitle(QStringLiteral("确认修改"), ui::ControlStateNormal);
  doneButton_->addTarget(
      weak,
      [weak](ui::Control&) {
        if (auto page = weak.lock()) page->doneClicked();
      },
      ui::ControlEventTouchUpInside);
  view()->addSubview(doneButton_);
}

void KRChangeEmailViewController::bgClicked() { KRAccountFormStyle::endEditing(*view()); }

// The translation is set outright, not added to the current one, so a repeated notification does
// not lift the page further. The closure holds the view itself, so it does not depend on the
// controller.
void KRChangeEmailViewController::keyboardWillShow(const fnd::Notification&) {
  if (ui::Screen::mainScreen().bounds().size.height > kShortScreenHeight) {
    return;
  }
  const auto page = view();
  ui::ViewAnimation::animateWithDuration(
      0.25, [page] { page->setTransform(ui::AffineTransform::makeTranslation(0, -kKeyboardLift)); });
}

// Uses the same height test as the lift; the two must stay in step, or a lifted page would not
// come back down.
void KRChangeEmailViewController::keyboardWillHide(const fnd::Notification&) {
  if (ui::Screen::mainScreen().bounds().size.height > kShortScreenHeight) {
    return;
  }
  const auto page = view();
  ui::ViewAnimation::animateWithDuration(0.25, [page] { page->setTransform(ui::AffineTransform::identity()); });
}

// The checks run from cheapest to the network call, and each failure returns before the progress
// toast appears. Both texts are read once here, so later edits in the fields do not alter what is
// sent or stored.
void KRChangeEmailViewController::doneClicked() {
  const QString email = emailField_->text();
  const QString password = passwordField_->text();
  if (email.isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("新邮箱不能为空"));
    return;
  }
  // The current password, not a new one: any length from 6 up.
  if (password.size() < kMinPasswordLength) {
    KRToast::showErrorWithString(QStringLiteral("新密码长度应在6到20位之间!"));
    return;
  }
  std::weak_ptr<KRChangeEmailViewController> weak =
      std::dynamic_pointer_cast<KRChangeEmailViewController>(sharedController());
  // When a correction is offered the submission stops. Accepting it only fills the field, so the
  // user has to press the button again to send the new address.
  if (KREmailFixup::offerFix(email, [weak](const QString& fixed) {
        if (auto page = weak.lock()) page->emailField_->setText(fixed);
      })) {
    return;
  }
  KRToast::showStatusWithString(QStringLiteral("修改中..."));
  KRHttpApi::apiChangeEmail(
      {{QStringLiteral("email"), email}, {QStringLiteral("password"), NSString_Encryption::md5(password)}})
      ->requestWithSuccess(
          [weak, email](const QJsonValue&) {
            KRHttpHooks::event(QStringLiteral("4_settigns_email_changed"), QString());
            auto info = KRUserInfo::shareInfo();
            // Both partners' records carry the same account e-mail, so both are updated; either
            // may be null.
            for (const auto& user : {info->me(), info->other()}) {
              if (user) user->setEmail(email);
            }
            // Archived before the notification goes out, so observers that refresh find the new
            // address both in memory and on disk.
            info->archiveToDisk();
            KRToast::showSuccessWithString(QStringLiteral("修改成功"));
            fnd::NotificationCenter::defaultCenter().postNotificationName(kKRRefreshSettingsNotification);
            // The account data above is updated even if the page has gone by the time the reply
            // arrives; only the navigation needs it alive.
            if (auto page = weak.lock()) page->backToRootVC();
          },
          {});
}
