/*
 * Shows a form with one address field and asks the service to mail a reset link to what it holds.
 * viewDidLoad fills the field with the address given to the constructor, and the user may change
 * it before submitting. The submit button and the keyboard's Done key both lead to doneClicked,
 * which reads the field and not the stored address. Callbacks hold the page weakly and do nothing
 * to it once it has gone.
 */
#include "Classes/account/KRForgetPasswordViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/account/KRAccountFormStyle.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

KRForgetPasswordViewController::KRForgetPasswordViewController(QString email) : email_(std::move(email)) {}

std::shared_ptr<KRForgetPasswordViewController> KRForgetPasswordViewController::initFromEmail(const QString& email) {
  return std::make_shared<KRForgetPasswordViewController>(email);
}

void KRForgetPasswordViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  std::weak_ptr<KRForgetPasswordViewController> weak =
      std::dynamic_pointer_cast<KRForgetPasswordViewController>(sharedController());
  // The page's view owns the recogniser, so a strong pointer to the page here would form a cycle.
  auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->bgClicked();
  });
  // The tap still reaches the view under it. Without this, the recogniser could swallow a press on
  // the submit button.
  tap->setCancelsTouchesInView(false);
  view()->addGestureRecognizer(tap);

  const double width = ui::Screen::mainScreen().bounds().size.width;
  // Positions below are relative to this view: the box takes 0 to 40, the button 60 to 99 and the
  // note 100 to 160. The field is 36 high at 2, which leaves 2 above and below it in the box.
  contentView_ = std::make_shared<ui::View>(ui::Rect{0, 84, width, 300});
  contentView_->setBackgroundColor(ui::Color::clear());
  view()->addSubview(contentView_);

  auto box = KRAccountFormStyle::fieldBox({10, 0, width - 20, 40});
  contentView_->addSubview(box);
  usernameField_ = std::make_shared<KREmailAutocompleteTextField>(ui::Rect{10, 2, width - 40, 36});
  usernameField_->setKeyboardType(ui::KeyboardType::EmailAddress);
  usernameField_->setContentVerticalAlignment(ui::ControlContentVerticalAlignment::Center);
  usernameField_->setFont(ui::Font::systemFontOfSize(17));
  usernameField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  usernameField_->setPlaceholder(QStringLiteral("请输入您的注册邮箱"));
  usernameField_->setBackgroundColor(ui::Color::clear());
  usernameField_->setReturnKeyType(ui::ReturnKeyType::Done);
  usernameField_->setDelegate(weak);
  usernameField_->setText(email_);
  box->addSubview(usernameField_);

  doneButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  doneButton_->setFrame({10, 60, width - 20, 39});
  doneButton_->setBackgroundImage(KRAccountFormStyle::redButtonImage(), ui::ControlStateNormal);
  doneButton_->setTitle(QStringLiteral("提交"), ui::ControlStateNormal);
  doneButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(17));
  doneButton_->setTintColor(ui::Color::white());
  doneButton_->layer()->setCornerRadius(4);
  doneButton_->setClipsToBounds(true);
  doneButton_->addTarget(
      weak,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->doneClicked();
      },
      ui::ControlEventTouchUpInside);
  contentView_->addSubview(doneButton_);

  noteLabel_ = std::make_shared<ui::Label>(ui::Rect{0, 100, width, 60});
  noteLabel_->setTextAlignment(ui::TextAlignment::Center);
  // Zero lifts the limit on lines. The text has two line breaks, so it needs at least three lines,
  // and the configured account number ends the last of them.
  noteLabel_->setNumberOfLines(0);
  noteLabel_->setFont(ui::Font::systemFontOfSize(13));
  noteLabel_->setTextColor(ui::Color::fromHex(0xB5B4B4));
  noteLabel_->setBackgroundColor(ui::Color::clear());
  noteLabel_->setText(
      QStringLiteral(
          "密码重置链接将会发送到你的邮箱\n若未收到邮件，请到邮箱的“垃圾邮件”中查找\n或直接联系我们的官方QQ账号") +
      KRAppConfiguration::string(QStringLiteral("email"), QStringLiteral("official_qq")));
  contentView_->addSubview(noteLabel_);
}

void KRForgetPasswordViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("忘记密码"));
}

// The keyboard opens once the page is on screen, with the address ready to edit.
void KRForgetPasswordViewController::viewDidAppear(bool animated) {
  KRSecondViewController::viewDidAppear(animated);
  usernameField_->becomeFirstResponder();
}

void KRForgetPasswordViewController::bgClicked() { KRAccountFormStyle::endEditing(*view()); }

bool KRForgetPasswordViewController::textFieldShouldReturn(ui::TextField&) {
  doneClicked();
  return true;
}

// Emptiness is the one thing checked here; the format of the address is left to the service.
void KRForgetPasswordViewController::doneClicked() {
  const QString email = usernameField_->text();
  if (email.isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("输入邮箱!"));
    return;
  }
  KRToast::showStatusWithString(QStringLiteral("发送中..."));
  std::weak_ptr<KRForgetPasswordViewController> weak =
      std::dynamic_pointer_cast<KRForgetPasswordViewController>(sharedController());
  // The success toast appears even if the user has left the page meanwhile, and back() is called
  // just when the page still exists. No failure handler is passed, so after an error the page does
  // not close itself and the typed address stays in the field for another try.
  KRHttpApi::apiForgetPassword({{QStringLiteral("email"), email}})
      ->requestWithSuccess(
          [weak](const QJsonValue&) {
            KRToast::showSuccessWithString(QStringLiteral("重置链接已经飞到你的邮箱啦"));
            if (auto self = weak.lock()) self->back();
          },
          {});
}
