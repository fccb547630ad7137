/*
 * Shows a form for an e-mail address and a password, checks both, asks the user to confirm them
 * and sends them to the service. Control runs from completeInfo() through the alert to
 * sendCompletion(), and only a successful answer reaches back(), which leaves the form. By then
 * the new address is already in the shared user info, the defaults and the archive, because the
 * account page that follows reads it from the shared user info. The navigation bar is made
 * transparent while the form is visible and gets its skin back when the form goes.
 */
#include "Classes/account/KRAccountInfoCompletionViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountFormStyle.h"
#include "Classes/account/KRAccountInfoViewController.h"
#include "Classes/account/KRRegisterInviteViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <QImage>

namespace {

// The defaults key for the remembered log-in address: viewDidLoad() reads it to fill the field, a
// successful binding writes it and clearing the e-mail field removes it.
const QString kLastLoginEmail = QStringLiteral("lastLoginEmail");

// One fully transparent pixel. The format needs an alpha channel, or the fill could not leave the
// bar see-through.
ui::Image::Ptr clearImage() {
  QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  return ui::Image::make(clear);
}

// The password as the alert may show it: one dot per character.
QString masked(const QString& password) { return QString(password.toUcs4().size(), QChar(0x2022)); }

// True when the form is the root of its navigation controller, compared by address. It decides
// whether a cancel button is needed and which way out back() takes; without a navigation
// controller or with an empty stack it is false.
bool isFirstOfItsStack(const ui::ViewController& screen) {
  const auto nav = screen.navigationController();
  return nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == &screen;
}

}  // namespace

void KRAccountInfoCompletionViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("绑定邮箱"));
  view()->setBackgroundColor(ui::Color::clear());
  view()->layer()->setContents(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("login_bg")));
  // The closures and delegates below hold the page weakly. The page owns the button and the view
  // that carry these closures, so a strong pointer in them would keep the page alive for good.
  std::weak_ptr<KRAccountInfoCompletionViewController> weak =
      std::dynamic_pointer_cast<KRAccountInfoCompletionViewController>(sharedController());

  const double width = ui::Screen::mainScreen().bounds().size.width;
  const double fieldWidth = width - 80;
  const ui::Font font = ui::Font::systemFontOfSize(16);
  emailField_ = std::make_shared<KREmailAutocompleteTextField>(ui::Rect{40, 120, fieldWidth, 40});
  emailField_->setLeftView(KRAccountFormStyle::fieldIcon(
      KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("register_ico_mail"))));
  emailField_->setPlaceholder(QStringLiteral("填写常用邮箱"));
  emailField_->setKeyboardType(ui::KeyboardType::EmailAddress);
  emailField_->setCompletionColor(ui::Color::colorWithWhite(0.8));
  // The remembered address is filled in only if checkEmailType() returns 0 for it; otherwise the
  // field starts empty with its placeholder.
  const auto last = fnd::UserDefaults::standardUserDefaults()->stringForKey(kLastLoginEmail);
  if (last && Tools::checkEmailType(*last) == 0) {
    emailField_->setText(*last);
  }
  // A secret never shows on screen.
  passwordField_ = std::make_shared<ui::TextField>(ui::Rect{40, 200, fieldWidth, 40});
  passwordField_->setLeftView(KRAccountFormStyle::fieldIcon(
      KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("register_ico_password"))));
  passwordField_->setPlaceholder(QStringLiteral("填写密码（至少6位）"));
  passwordField_->setSecureTextEntry(true);
  for (const std::shared_ptr<ui::TextField>& field : {std::shared_ptr<ui::TextField>(emailField_), passwordField_}) {
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setDelegate(weak);
    field->setPlaceholderColor(ui::Color::white());
    field->setTextColor(ui::Color::white());
    field->setFont(font);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    view()->addSubview(field);
    auto line = std::make_shared<ui::View>(ui::Rect{40, field->frame().maxY() + 5, fieldWidth, 1});
    line->setBackgroundColor(ui::Color::white());
    view()->addSubview(line);
  }

  nextButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  nextButton_->setFrame({40, 300, fieldWidth, 40});
  nextButton_->setBackgroundColor(ui::Color::white());
  nextButton_->setTitle(QStringLiteral("确认绑定"), ui::ControlStateNormal);
  nextButton_->setTitleColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor")).value_or(ui::Color::black()),
      ui::ControlStateNormal);
  nextButton_->titleLabel()->setFont(font);
  nextButton_->addTarget(
      weak,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->completeInfo();
      },
      ui::ControlEventTouchUpInside);
  view()->addSubview(nextButton_);

  auto note = std::make_shared<ui::Label>(ui::Rect{0, 64, width, 20});
  note->setText(QStringLiteral("你的另一半也将使用此邮箱和密码登录"));
  note->setTextColor(ui::Color::white());
  note->setFont(ui::Font::systemFontOfSize(12));
  note->setTextAlignment(ui::TextAlignment::Center);
  view()->addSubview(note);

  auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->bgClicked();
  });
  // The tap must not swallow touches: the confirm button and the fields lie in the same view and
  // still have to receive theirs.
  tap->setCancelsTouchesInView(false);
  view()->addGestureRecognizer(tap);
}

void KRAccountInfoCompletionViewController::viewDidLayoutSubviews() {
  KRSecondViewController::viewDidLayoutSubviews();
  // Half the height gives fully round ends, 20 for the 40-point button. It is set after each
  // layout so that it follows a changed frame.
  nextButton_->layer()->setCornerRadius(nextButton_->frame().size.height / 2);
}

void KRAccountInfoCompletionViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  const auto nav = navigationController();
  if (!nav) {
    return;
  }
  // The bar belongs to the navigation controller and is shared with the other screens on its
  // stack, so whatever is changed here has to be undone in viewWillDisappear().
  const auto& bar = nav->navigationBar();
  bar->setBackgroundImage(clearImage(), ui::BarMetrics::Default);
  bar->setShadowImage(clearImage());
  bar->setTranslucent(true);
  // As the root the form has no screen below to go back to, so it gets its own cancel button,
  // which dismisses it.
  if (isFirstOfItsStack(*this)) {
    std::weak_ptr<KRAccountInfoCompletionViewController> weak =
        std::dynamic_pointer_cast<KRAccountInfoCompletionViewController>(sharedController());
    navigationItem()->setLeftBarButtonItem(
        KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("取消"), weak, [weak] {
          if (auto self = weak.lock()) self->cancel();
        }));
  }
}

void KRAccountInfoCompletionViewController::viewWillDisappear(bool animated) {
  KRSecondViewController::viewWillDisappear(animated);
  // Puts the skin back for the next screen on the same stack, which would otherwise appear with
  // the transparent bar.
  if (const auto nav = navigationController()) {
    KRApplyNavBarSkin(*nav->navigationBar());
  }
}

void KRAccountInfoCompletionViewController::cancel() { dismissViewControllerAnimated(true); }

void KRAccountInfoCompletionViewController::bgClicked() { KRAccountFormStyle::endEditing(*view()); }

// Clearing the e-mail field also forgets the remembered address, so the next form does not offer
// it again. The answer is true for both fields, so the text itself is cleared as well.
bool KRAccountInfoCompletionViewController::textFieldShouldClear(ui::TextField& textField) {
  if (&textField == emailField_.get()) {
    auto defaults = fnd::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kLastLoginEmail);
    defaults->synchronize();
  }
  return true;
}

// Return in the e-mail field moves the keyboard to the password field; in the password field it
// has no extra effect here.
bool KRAccountInfoCompletionViewController::textFieldShouldReturn(ui::TextField& textField) {
  if (&textField == emailField_.get()) {
    passwordField_->becomeFirstResponder();
  }
  return true;
}

// Validates in order and stops at the first failure, so one message is shown at a time. Empty is
// tested before length to give a missing password its own message. The length counts QString's
// UTF-16 units: 5 are refused, 6 pass.
void KRAccountInfoCompletionViewController::completeInfo() {
  const QString email = emailField_->text();
  const QString password = passwordField_->text();
  if (email.isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("用户名不能为空"));
    return;
  }
  if (password.isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("密码不能为空"));
    return;
  }
  if (password.size() < kMinPasswordLength) {
    KRToast::showErrorWithString(QStringLiteral("密码不少于6位~"));
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QStringLiteral("邮箱与密码是否正确?"),
                                               QStringLiteral("邮箱:%1\n密码:%2").arg(email, masked(password)),
                                               QStringLiteral("我要修改"), QStringList{QStringLiteral("我很确定")});
  std::weak_ptr<KRAccountInfoCompletionViewController> weak =
      std::dynamic_pointer_cast<KRAccountInfoCompletionViewController>(sharedController());
  // The closure carries copies of the two texts, so what is sent is what was confirmed, even if
  // the fields change meanwhile. Index 1 is the confirming button; any other answer sends nothing
  // and leaves the form as it is.
  UIView_Extension::showWithCompletionHandler(alert, [weak, email, password](int index) {
    if (auto self = weak.lock(); self && index == 1) self->sendCompletion(email, password);
  });
}

void KRAccountInfoCompletionViewController::sendCompletion(const QString& email, const QString& password) {
  std::weak_ptr<KRAccountInfoCompletionViewController> weak =
      std::dynamic_pointer_cast<KRAccountInfoCompletionViewController>(sharedController());
  // The password leaves the form as its MD5 digest, not as the typed text.
  KRHttpApi::apiThirdAccountComplete(
      {{QStringLiteral("email"), email}, {QStringLiteral("password"), NSString_Encryption::md5(password)}})
      ->requestWithSuccess(
          [weak, email](const QJsonValue&) {
            auto info = KRUserInfo::shareInfo();
            // The couple shares one log-in address, so it is written to both partners' records;
            // either record may be absent and is then skipped.
            for (const auto& user : {info->me(), info->other()}) {
              if (user) user->setEmail(email);
            }
            auto defaults = fnd::UserDefaults::standardUserDefaults();
            defaults->setString(info->email(), kLastLoginEmail);
            defaults->synchronize();
            info->archiveToDisk();
            KRToast::showSuccessWithString(QStringLiteral("信息已完善~"));
            // The stored data is updated even if the form has gone in the meantime; only the
            // navigation needs the living page.
            if (auto self = weak.lock()) self->back();
          },
          {});
}

// Leads to the account page in one of two ways: a presented form is dismissed and the page
// presented in its place, a pushed form is replaced on its own stack. Without a navigation
// controller nothing happens.
void KRAccountInfoCompletionViewController::back() {
  const auto nav = navigationController();
  if (!nav) {
    return;
  }
  const ui::ViewController::Ptr accountPage = std::make_shared<KRAccountInfoViewController>();
  auto overlay = std::make_shared<KRRegisterInviteViewController>();
  overlay->inviteTitle()->setText(QStringLiteral("你已成功绑定邮箱，快邀请你的另一半共同使用云笺集吧～"));
  overlay->inviteText()->setText(QString());
  overlay->showInParent(accountPage);
  if (isFirstOfItsStack(*this) && nav->presentingViewController()) {
    // The presenter is taken before the dismissal and kept by the completion, since the form's own
    // navigation controller is the one that goes away. The account page is presented from that
    // completion, after the form has left.
    const auto presenter = nav->presentingViewController();
    nav->dismissViewControllerAnimated(true, [presenter, accountPage] {
      if (!presenter) return;
      auto shown = KRNavManager::shareInstance()->createNavControllerWithRootController(accountPage);
      // The bar button belongs to the page's own navigation item, so its action holds the page
      // weakly to avoid a cycle.
      std::weak_ptr<ui::ViewController> weakPage = accountPage;
      accountPage->navigationItem()->setLeftBarButtonItem(
          KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("返回"), weakPage, [weakPage] {
            if (auto page = weakPage.lock()) KRScreenBack(*page);
          }));
      presenter->presentViewController(shown, true);
    });
    return;
  }
  // Pushed: back one screen; an account page there shows itself again, refreshed and without the overlay.
  auto stack = nav->viewControllers();
  // Works on a copy of the stack with the form taken off. With settings and the form on the stack,
  // the result is settings and the new account page; with an account page below the form, a plain
  // pop is enough, and that page rereads the address when it appears.
  stack.pop_back();
  const bool accountPageBelow =
      !stack.empty() && dynamic_cast<const KRAccountInfoViewController*>(stack.back().get()) != nullptr;
  if (accountPageBelow) {
    nav->popViewControllerAnimated(true);
    return;
  }
  stack.push_back(accountPage);
  nav->setViewControllers(stack, true);
}
