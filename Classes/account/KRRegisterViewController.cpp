/*
 * Builds the sign-up form in code and takes its two entries through local checks, a request to the
 * service and a confirmation alert before handing them to the details page. viewDidLoad creates
 * the widgets, so the other methods count on it having run. nextStep validates and asks the
 * service about the address, confirm shows what was typed, and accepting the alert pushes the
 * details page. Callbacks that reach the page hold it weakly and leave quietly once it is gone.
 * textFieldDidBeginEditing sets titleFaded_ and bgClicked clears it, which keeps the two fades
 * paired.
 */
#include "Classes/account/KRRegisterViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/account/KRAccountFormStyle.h"
#include "Classes/account/KRAccountSignIn.h"
#include "Classes/account/KREmailFixup.h"
#include "Classes/account/KRRegisterDetailInfoViewController.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Views/Screen.h"

#include <QJsonObject>

namespace {

// Height of a text field and of the next button. The field panel is two of these plus a one-point
// gap: 2 * 44 + 1 = 89, with the password field starting at 45.
constexpr double kFieldHeight = 44;
constexpr double kSmallScreenHeight = 480;
constexpr double kFadeDuration = 0.25;
const QString kAgreementWords = QStringLiteral("用户协议");

// The comparison includes the limit: a screen exactly 480 high counts as small, one 568 high does
// not.
bool isSmallScreen() { return ui::Screen::mainScreen().bounds().size.height <= kSmallScreenHeight; }

}  // namespace

QString KRRegisterViewController::maskedPassword(const QString& password) {
  return QString(password.size(), QChar(0x2022));
}

QString KRRegisterViewController::agreementURL() {
  // Without a configured host the result is empty, which protocolLabelClicked takes as the sign to
  // open nothing.
  const QString host = KRAppConfiguration::string(QStringLiteral("account"), QStringLiteral("static_web_host"));
  return host.isEmpty() ? QString() : QStringLiteral("http://") + host + kAgreementPath;
}

void KRRegisterViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  const auto& root = view();
  const auto& skin = *KRSkinManager::shareInstance();
  const double width = root->bounds().size.width;
  root->setBackgroundColor(skin.colorWithKey(QStringLiteral("kMainBackgroundColor")).value_or(ui::Color::clear()));

  // The handlers below end up in views this page owns. A strong pointer to the page inside them
  // would form a cycle and keep the page alive after it is closed.
  const std::weak_ptr<KRRegisterViewController> weak =
      std::static_pointer_cast<KRRegisterViewController>(sharedController());
  root->addGestureRecognizer(KRAccountFormStyle::makeBackgroundTap([weak] {
    if (auto self = weak.lock()) self->bgClicked();
  }));

  backButton_ = KRAccountFormStyle::makeBackButton();
  root->addSubview(backButton_);
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect{60, 30, width - 120, 32});
  titleLabel_->setText(QStringLiteral("注册"));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setFont(ui::Font::systemFontOfSize(18));
  titleLabel_->setTextColor(skin.colorWithKey(QStringLiteral("kFeedTextContentColor")).value_or(ui::Color::clear()));
  root->addSubview(titleLabel_);

  const double fieldX = 30;
  const double fieldWidth = width - 2 * fieldX;
  auto panel = KRAccountFormStyle::makeFieldPanel({fieldX, 110, fieldWidth, 2 * kFieldHeight + 1});
  root->addSubview(panel);
  usernameField_ = KRAccountFormStyle::makeEmailField({0, 0, fieldWidth, kFieldHeight}, QStringLiteral("填写常用邮箱"));
  passwordField_ = KRAccountFormStyle::makePasswordField({0, kFieldHeight + 1, fieldWidth, kFieldHeight},
                                                         QStringLiteral("输入密码（至少6位）"));
  // Return on this field runs nextStep (see textFieldShouldReturn), hence "Next" although it is
  // the last field.
  passwordField_->setReturnKeyType(ui::ReturnKeyType::Next);
  panel->addSubview(usernameField_);
  panel->addSubview(passwordField_);
  const std::shared_ptr<ui::TextFieldDelegate> delegate = weak.lock();
  usernameField_->setDelegate(delegate);
  passwordField_->setDelegate(delegate);

  // The positions are fixed by hand: the panel ends at 110 + 89 = 199, this button covers 240 to
  // 284 and the agreement line starts at 300. Changing one height means checking the others.
  nextButton_ = KRAccountFormStyle::makeRoundButton({fieldX, 240, fieldWidth, kFieldHeight}, QStringLiteral("下一步"));
  root->addSubview(nextButton_);

  protocolLabel_ = std::make_shared<ui::Label>(ui::Rect{fieldX, 300, fieldWidth, 24});
  protocolLabel_->setText(QStringLiteral("注册即表示同意《用户协议》"));
  protocolLabel_->setTextAlignment(ui::TextAlignment::Center);
  protocolLabel_->setFont(ui::Font::systemFontOfSize(13));
  protocolLabel_->setTextColor(skin.colorWithKey(QStringLiteral("kOMTreeContentColor")).value_or(ui::Color::clear()));
  // The attributed text copies the label's font and colour as its base, so both have to be set
  // before this point.
  ui::AttributedString agreement(protocolLabel_->text(),
                                 ui::TextAttributes(protocolLabel_->font(), protocolLabel_->textColor()));
  // In the text above the words start at index 8 and are 4 characters long, so the underline
  // covers 8 to 11 and leaves the brackets plain. If the sentence is reworded without them,
  // indexOf gives -1 and nothing is underlined.
  const auto at = protocolLabel_->text().indexOf(kAgreementWords);
  if (at >= 0) {
    ui::TextAttributes underline;
    underline.underline = true;
    underline.foregroundColor = protocolLabel_->textColor();
    agreement.addAttributes(underline, static_cast<int>(at), static_cast<int>(kAgreementWords.size()));
  }
  protocolLabel_->setAttributedText(agreement);
  protocolLabel_->setUserInteractionEnabled(true);
  protocolLabel_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->protocolLabelClicked();
  }));
  root->addSubview(protocolLabel_);

  KRAccountFormStyle::onTap(backButton_, weak, &KRRegisterViewController::back);
  KRAccountFormStyle::onTap(nextButton_, weak, &KRRegisterViewController::nextStep);
}

void KRRegisterViewController::viewWillAppear(bool animated) {
  KRBaseViewController::viewWillAppear(animated);
  // Done at each appearance and not once in viewDidLoad, so the bar is hidden again after a page
  // on top has shown it.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

void KRRegisterViewController::viewDidAppear(bool animated) {
  KRBaseViewController::viewDidAppear(animated);
  usernameField_->becomeFirstResponder();
}

void KRRegisterViewController::back() {
  KRHttpHooks::event(QStringLiteral("4_start_register_back_to_welcome"), QString());
  auto nav = navigationController();
  // As the root of its navigation controller, or without one, the page has nothing to pop to, so
  // the start container switches to the welcome page instead. Pushed on top of another page, it is
  // popped.
  if (!nav || (!nav->viewControllers().empty() && nav->viewControllers().front().get() == this)) {
    KRStartManager::shareManager()->switchToIndex(0);
  } else {
    nav->popViewControllerAnimated(true);
  }
}

// The checks run from cheap to costly and stop at the first that fails: empty address, address
// with a suggested fix, short password, then the request. Nothing is sent until the local ones
// pass.
void KRRegisterViewController::nextStep() {
  if (usernameField_->text().isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("用户名不能为空"));
    return;
  }
  const std::weak_ptr<KRRegisterViewController> weakPage =
      std::static_pointer_cast<KRRegisterViewController>(sharedController());
  // A true result means a fix was offered, so this attempt ends here. The callback just replaces
  // the address; the user has to press next again, which runs the checks anew on the new text.
  if (KREmailFixup::offerFix(usernameField_->text(), [weakPage](const QString& fixed) {
        if (auto self = weakPage.lock()) self->usernameField_->setText(fixed);
      })) {
    return;
  }
  // Five characters are turned away, six pass, in step with the field's placeholder.
  if (passwordField_->text().size() < 6) {
    KRToast::showErrorWithString(QStringLiteral("密码不少于6位~"));
    return;
  }
  // Puts the keyboard away and brings a faded title back before the status message and the alert
  // appear.
  bgClicked();
  KRHttpHooks::event(QStringLiteral("4_start_check_email"), QString());
  KRToast::showStatusWithString(kCheckingText);
  const std::weak_ptr<KRRegisterViewController> weak =
      std::static_pointer_cast<KRRegisterViewController>(sharedController());
  KRHttpApi::apiCheckEmail(QJsonObject{{QStringLiteral("email"), usernameField_->text()}})
      ->requestWithSuccess(
          [weak](const QJsonValue&) {
            // The status message goes first, so that it does not stay up with the alert, and it
            // goes even when the page no longer exists.
            KRToast::dismiss();
            if (auto self = weak.lock()) self->confirm();
          },
          [](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
            // This handler needs nothing from the page, so it captures no pointer and works after
            // the page is closed. The shared failure handler gets the status text shown for this
            // request.
            KRHttpHooks::event(QStringLiteral("4_start_check_email_error"), QString());
            KRAccountSignIn::failed(error, kCheckingText);
          });
}

// Reached from nextStep once the service has accepted the address. Both values go into one arg
// call, which fills the places in a single pass, so an address that itself contains "%2" is shown
// as typed.
void KRRegisterViewController::confirm() {
  // The password is shown masked: the user checks its length here, and can retype it.
  const QString message =
      QStringLiteral("邮箱:%1\n密码:%2").arg(usernameField_->text(), maskedPassword(passwordField_->text()));
  auto alert = std::make_shared<ui::AlertView>(QStringLiteral("注册邮箱与密码是否正确?"), message,
                                               QStringLiteral("我要修改"), QStringList{QStringLiteral("我很确定")});
  const std::weak_ptr<KRRegisterViewController> weak =
      std::static_pointer_cast<KRRegisterViewController>(sharedController());
  UIView_Extension::showWithCompletionHandler(alert, [weak](int index) {
    auto self = weak.lock();
    if (!self) return;
    // Index 0 is the "change it" button: the form stays as it is for editing. Other indexes go on
    // to the details page.
    if (index == 0) {
      KRHttpHooks::event(QStringLiteral("4_start_check_email_back"), QString());
      return;
    }
    KRHttpHooks::event(QStringLiteral("4_start_check_email_enter"), QString());
    // The address and password travel with the page as plain properties. The social sign-up opens
    // the same page with a tag in their place.
    auto detail = std::make_shared<KRRegisterDetailInfoViewController>();
    detail->setUsername(self->usernameField_->text());
    detail->setPassword(self->passwordField_->text());
    if (auto nav = self->navigationController()) nav->pushViewController(detail, true);
  });
}

void KRRegisterViewController::protocolLabelClicked() {
  const QString url = agreementURL();
  if (url.isEmpty()) return;
  // Presented by this page with its own bar: on the start pages this page's bar is hidden, and the browser's
  // "返回" (shown when its navigation controller is presented) is the way back to the form.
  presentViewController(
      KRNavManager::shareInstance()->createNavControllerWithRootController(std::make_shared<KRWebViewController>(url)),
      true);
}

// Shared by the background tap and nextStep. Both fields resign because either may hold the
// keyboard.
void KRRegisterViewController::bgClicked() {
  usernameField_->resignFirstResponder();
  passwordField_->resignFirstResponder();
  // Without a preceding fade there is nothing to restore, so a tap on the background of a larger
  // screen starts no animation.
  if (titleFaded_) {
    titleFaded_ = false;
    // The animation block holds the two views themselves and not the page, so they outlive it if
    // the page closes meanwhile.
    const auto title = titleLabel_;
    const auto backButton = backButton_;
    ui::ViewAnimation::animateWithDuration(kFadeDuration, [title, backButton] {
      title->setAlpha(1);
      backButton->setAlpha(1);
    });
  }
}

// Return walks the form: from the address to the password, and from the password to the same path
// as the next button.
bool KRRegisterViewController::textFieldShouldReturn(ui::TextField& textField) {
  if (&textField == usernameField_.get()) {
    passwordField_->becomeFirstResponder();
  } else if (&textField == passwordField_.get()) {
    nextStep();
  }
  return true;
}

void KRRegisterViewController::textFieldDidBeginEditing(ui::TextField&) {
  // The flag also covers moving from one field to the other: the second field begins editing while
  // the title is already faded, and no new animation starts.
  if (!isSmallScreen() || titleFaded_) return;
  titleFaded_ = true;
  const auto title = titleLabel_;
  const auto backButton = backButton_;
  ui::ViewAnimation::animateWithDuration(kFadeDuration, [title, backButton] {
    title->setAlpha(0);
    backButton->setAlpha(0);
  });
}
