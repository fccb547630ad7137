/*
 * Builds a form of three secure fields, checks the entries locally and then sends the change to
 * the service. viewDidLoad creates the fields that the later methods use without a null check, so
 * it has to run first. The bar button and the keyboard's Done key both end in changePSW, where the
 * busy flag lets one request run at a time. The reply handlers hold the page weakly: the token
 * update does not depend on the page, while leaving it does.
 */
#include "Classes/account/KRChangePasswordViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountFormStyle.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/UI/Views/Screen.h"

void KRChangePasswordViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setIsBusying(false);
  const double width = ui::Screen::mainScreen().bounds().size.width;
  contentView_ = std::make_shared<ui::View>(ui::Rect{0, 64, width, 350});
  contentView_->setBackgroundColor(ui::Color::clear());
  view()->addSubview(contentView_);

  // On a screen 320 wide the box is 300 wide and its fields 280, which leaves 10 on either side.
  // The fields are 40 high and start at 5, 50 and 95, so they end at 45, 90 and 135. The
  // separators at 48 and 93 fall into the gaps between them; moving a field means moving its line
  // too.
  auto box = KRAccountFormStyle::fieldBox({10, 15, width - 20, 140});
  contentView_->addSubview(box);
  oldPSWField_ = passwordField(5, QStringLiteral("请输入旧的密码"), ui::ReturnKeyType::Next);
  PSWField_ = passwordField(50, QStringLiteral("请输入新的密码"), ui::ReturnKeyType::Next);
  confirmPSWField_ = passwordField(95, QStringLiteral("请再次输入新的密码"), ui::ReturnKeyType::Done);
  for (const double y : {48.0, 93.0}) {
    auto line = std::make_shared<ui::View>(ui::Rect{7, y, width - 40, 0.5});
    line->setBackgroundColor(ui::Color::fromHex(0xE6E6E6));
    box->addSubview(line);
  }
  for (const auto& field : {oldPSWField_, PSWField_, confirmPSWField_}) {
    box->addSubview(field);
  }
}

// Makes one field in the box's coordinates but does not add it; viewDidLoad does that. The page
// becomes the delegate, which is how the Return key reaches textFieldShouldReturn.
std::shared_ptr<ui::TextField> KRChangePasswordViewController::passwordField(double y, const QString& placeholder,
                                                                             ui::ReturnKeyType returnKey) {
  const double width = ui::Screen::mainScreen().bounds().size.width;
  auto field = std::make_shared<ui::TextField>(ui::Rect{10, y, width - 40, 40});
  field->setKeyboardType(ui::KeyboardType::ASCIICapable);
  field->setContentVerticalAlignment(ui::ControlContentVerticalAlignment::Center);
  field->setFont(ui::Font::systemFontOfSize(17));
  field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  field->setSecureTextEntry(true);
  field->setBackgroundColor(ui::Color::clear());
  field->setPlaceholder(placeholder);
  field->setReturnKeyType(returnKey);
  field->setDelegate(std::dynamic_pointer_cast<KRChangePasswordViewController>(sharedController()));
  return field;
}

void KRChangePasswordViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("更改密码"));
  // The button item belongs to the page's own navigation item, so a strong pointer in its action
  // would form a cycle and keep the page alive.
  std::weak_ptr<KRChangePasswordViewController> weak =
      std::dynamic_pointer_cast<KRChangePasswordViewController>(sharedController());
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithKey(QStringLiteral("kCommonOkIconImage"), weak, [weak] {
        if (auto self = weak.lock()) self->changePSW();
      }));
}

void KRChangePasswordViewController::viewDidAppear(bool animated) {
  KRSecondViewController::viewDidAppear(animated);
  oldPSWField_->becomeFirstResponder();
}

// Return walks down the form: old password, new password, confirmation. The field is recognised by
// its address, and the last branch, for the confirmation, submits through the same checks as the
// bar button.
bool KRChangePasswordViewController::textFieldShouldReturn(ui::TextField& textField) {
  if (&textField == oldPSWField_.get()) {
    PSWField_->becomeFirstResponder();
  } else if (&textField == PSWField_.get()) {
    confirmPSWField_->becomeFirstResponder();
  } else {
    changePSW();
  }
  return true;
}

void KRChangePasswordViewController::changePSW() {
  if (isBusying()) {
    return;
  }
  const QString oldPassword = oldPSWField_->text();
  const QString password = PSWField_->text();
  const QString confirm = confirmPSWField_->text();
  // Both limits are allowed: 6 and 20 characters pass, 5 and 21 do not. The old password is not
  // measured, just required to be non-empty.
  const auto outOfRange = [](const QString& text) { return text.size() < kMinLength || text.size() > kMaxLength; };
  if (oldPassword.isEmpty() || password.isEmpty() || confirm.isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("还没填完!"));
    return;
  }
  if (password != confirm) {
    KRToast::showErrorWithString(QStringLiteral("两次新密码不一致!"));
    return;
  }
  if (password == oldPassword) {
    KRToast::showErrorWithString(QStringLiteral("新密码和旧密码一样!"));
    return;
  }
  // The first failing check decides the toast. A new password "abcde" typed twice passes the
  // earlier checks if the old one differs, and is refused here because 5 is below 6.
  if (outOfRange(password) || outOfRange(confirm)) {
    KRToast::showErrorWithString(QStringLiteral("新密码长度应在6到20位之间!"));
    return;
  }
  // Set after the last local check, so that no early return can leave the page busy. Both reply
  // handlers clear it again.
  setIsBusying(true);
  KRToast::showStatusWithString(QStringLiteral("修改中..."));
  std::weak_ptr<KRChangePasswordViewController> weak =
      std::dynamic_pointer_cast<KRChangePasswordViewController>(sharedController());
  KRHttpApi::apiChangePassword({{QStringLiteral("old_password"), NSString_Encryption::md5(oldPassword)},
                                {QStringLiteral("new_password"), NSString_Encryption::md5(password)}})
      ->requestWithSuccess(
          [weak](const QJsonValue& data) {
            KRHttpHooks::event(QStringLiteral("4_person_change_password"), QString());
            // The old pair is spent on the service: keep the new one even if the page has gone meanwhile.
            const QJsonObject tokens = data.toObject();
            auto info = KRUserInfo::shareInfo();
            info->setAccess_token(tokens.value(QStringLiteral("access_token")).toString());
            info->setRefresh_token(tokens.value(QStringLiteral("refresh_token")).toString());
            // Archived after both setters, so that the new pair is what goes to disk.
            info->archiveToDisk();
            KRToast::dismiss();
            // The local strong pointer keeps the page alive through both calls, even if back()
            // drops the last other owner.
            if (auto self = weak.lock()) {
              self->back();
              self->setIsBusying(false);
            }
          },
          [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (auto self = weak.lock()) self->setIsBusying(false);
          });
}
