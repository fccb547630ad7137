/*
 * Lays out the sign-in screen and runs signing in by e-mail or through a social platform. The two
 * gender buttons double as the submit buttons: login() takes the gender from the tag of the one
 * pressed, checks the fields, prepares the credentials and sends the request. Its reply stores the
 * tokens and the couple before the app switches to its main screen. The social buttons go through
 * KRSocialSignIn instead. Fields must give up the keyboard before their text is used, which is why
 * several actions start with bgClicked.
 */
#include "Classes/account/KRLoginViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountFormStyle.h"
#include "Classes/account/KRAccountSignIn.h"
#include "Classes/account/KRForgetPasswordViewController.h"
#include "Classes/account/KRRegisterViewController.h"
#include "Classes/account/KRSocialSignIn.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include <QJsonObject>

namespace {

constexpr double kFieldHeight = 44;
constexpr double kGenderSide = 60;

// Tag 1 is male and any other tag female, the same rule by which login() picks the gender, so the
// event label and the request agree.
QString genderLabel(int tag) { return tag == 1 ? QStringLiteral("男") : QStringLiteral("女"); }

}  // namespace

void KRLoginViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  const auto& root = view();
  const auto& skin = *KRSkinManager::shareInstance();
  const ui::Rect bounds = root->bounds();
  const double width = bounds.size.width;
  root->setBackgroundColor(skin.colorWithKey(QStringLiteral("kMainBackgroundColor")).value_or(ui::Color::clear()));

  // The view and its controls belong to the page, and strong pointers in their callbacks would
  // keep it alive for good.
  const std::weak_ptr<KRLoginViewController> weak = std::static_pointer_cast<KRLoginViewController>(sharedController());
  root->addGestureRecognizer(KRAccountFormStyle::makeBackgroundTap([weak] {
    if (auto self = weak.lock()) self->bgClicked();
  }));

  backButton_ = KRAccountFormStyle::makeBackButton();
  root->addSubview(backButton_);

  const double fieldX = 30;
  const double fieldWidth = width - 2 * fieldX;
  // The panel is 89 high: two fields of 44 and one point between them, which is why the password
  // field starts at 45.
  auto panel = KRAccountFormStyle::makeFieldPanel({fieldX, 110, fieldWidth, 2 * kFieldHeight + 1});
  root->addSubview(panel);
  usernameField_ =
      KRAccountFormStyle::makeEmailField({0, 0, fieldWidth, kFieldHeight}, QStringLiteral("输入帐号（邮箱）"));
  passwordField_ = KRAccountFormStyle::makePasswordField({0, kFieldHeight + 1, fieldWidth, kFieldHeight},
                                                         QStringLiteral("输入密码"));
  panel->addSubview(usernameField_);
  panel->addSubview(passwordField_);
  const std::shared_ptr<ui::TextFieldDelegate> delegate = weak.lock();
  usernameField_->setDelegate(delegate);
  passwordField_->setDelegate(delegate);
  const QString stored = KRAccountSignIn::lastLoginEmail();
  // A stored text with any other rating, such as a bare QQ number, is not filled in, and the field
  // starts empty.
  if (Tools::checkEmailType(stored) == 0) usernameField_->setText(stored);

  // The container is 170 wide, so on a screen 320 wide it starts at 75. Inside it the buttons take
  // 15 to 75 and 95 to 155, which leaves 15 at both ends and 20 between them. Its height of 70
  // gives a corner radius of 35, and so round ends.
  const double containerWidth = 2 * kGenderSide + 50;
  buttonContainerView_ =
      std::make_shared<ui::View>(ui::Rect{(width - containerWidth) / 2, 250, containerWidth, kGenderSide + 10});
  buttonContainerView_->setBackgroundColor(ui::Color::white());
  buttonContainerView_->layer()->setCornerRadius(buttonContainerView_->frame().size.height / 2);
  root->addSubview(buttonContainerView_);
  boyButton_ = std::make_shared<ui::Button>(ui::Rect{15, 5, kGenderSide, kGenderSide});
  girlButton_ = std::make_shared<ui::Button>(ui::Rect{containerWidth - 15 - kGenderSide, 5, kGenderSide, kGenderSide});
  // login() reads these tags, so they are part of its input and not just labels.
  boyButton_->setTag(1);
  girlButton_->setTag(2);
  boyButton_->setImage(skin.loadImageWithName(QStringLiteral("login_btn_man_normal")), ui::ControlStateNormal);
  boyButton_->setImage(skin.loadImageWithName(QStringLiteral("login_btn_man_down")), ui::ControlStateHighlighted);
  girlButton_->setImage(skin.loadImageWithName(QStringLiteral("login_btn_lady_normal")), ui::ControlStateNormal);
  girlButton_->setImage(skin.loadImageWithName(QStringLiteral("login_btn_lady_down")), ui::ControlStateHighlighted);
  for (const auto& button : {boyButton_, girlButton_}) {
    button->setBackgroundColor(ui::Color::white());
    buttonContainerView_->addSubview(button);
  }

  const double linkTop = 340;
  // Three equal columns share the width of the fields: on a screen 320 wide, 260 / 3 is about 86.7
  // for each link.
  const double linkWidth = (width - 2 * fieldX) / 3;
  registerButton_ = KRAccountFormStyle::makeTextButton({fieldX, linkTop, linkWidth, 30}, QStringLiteral("注册"));
  forgetButton_ =
      KRAccountFormStyle::makeTextButton({fieldX + linkWidth, linkTop, linkWidth, 30}, QStringLiteral("忘记密码"));
  feedbackButton_ =
      KRAccountFormStyle::makeTextButton({fieldX + 2 * linkWidth, linkTop, linkWidth, 30}, QStringLiteral("意见反馈"));
  for (const auto& button : {registerButton_, forgetButton_, feedbackButton_}) root->addSubview(button);

  auto row = KRAccountFormStyle::addSocialRow(*root, width, bounds.size.height - 110);
  textLabel_ = row.caption;
  weixinButton_ = row.weixin;
  qqButton_ = row.qq;
  sinaButton_ = row.sina;
  // Dereferences all four members, so it has to follow the assignments from the row.
  KRSocialSignIn::applyButtonVisibility(*weixinButton_, *qqButton_, *sinaButton_, *textLabel_);

  KRAccountFormStyle::onTap(backButton_, weak, &KRLoginViewController::back);
  KRAccountFormStyle::onTap(registerButton_, weak, &KRLoginViewController::registerClicked);
  KRAccountFormStyle::onTap(forgetButton_, weak, &KRLoginViewController::forgetPasswordClicked);
  KRAccountFormStyle::onTap(feedbackButton_, weak, &KRLoginViewController::feedbackClicked);
  KRAccountFormStyle::onTap(weixinButton_, weak, &KRLoginViewController::wechatLogin);
  KRAccountFormStyle::onTap(qqButton_, weak, &KRLoginViewController::qqlogin);
  KRAccountFormStyle::onTap(sinaButton_, weak, &KRLoginViewController::weiboLogin);
  // These two need the sender, which the plain handlers above do not receive. The cast holds
  // because this action is added to ui::Button objects alone.
  for (const auto& button : {boyButton_, girlButton_}) {
    button->addTarget(
        weak,
        [weak](ui::Control& sender) {
          if (auto self = weak.lock()) self->login(static_cast<ui::Button&>(sender));
        },
        ui::ControlEventTouchUpInside);
  }
}

// Repeated on each appearance, in case a pushed page has shown the bar. The screen has a back
// button of its own.
void KRLoginViewController::viewWillAppear(bool animated) {
  KRBaseViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

// Leaves through the start manager, not by popping the navigation stack.
void KRLoginViewController::back() { KRStartManager::shareManager()->switchToIndex(0); }

// The click is recorded before the checks, so refused attempts count too. The checks run in order
// and the first failure ends the attempt: a password of 5 characters stops here, one of 6 goes on.
void KRLoginViewController::login(const ui::Button& sender) {
  const int tag = sender.tag();
  KRHttpHooks::event(QStringLiteral("4_start_login_clicked"), genderLabel(tag));
  if (usernameField_->text().isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("用户名不能为空"));
    return;
  }
  if (passwordField_->text().isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("密码不能为空"));
    return;
  }
  if (passwordField_->text().size() < 6) {
    KRToast::showErrorWithString(QStringLiteral("密码不少于6位~"));
    return;
  }
  // Giving up the keyboard takes the field's proposed domain into its text.
  bgClicked();
  const int gender = tag == 1 ? 1 : 2;
  // The field is read again after bgClicked, so the text includes a domain it has just taken in.
  // This call must come before apiAuth(), which receives no credentials as arguments.
  KRAccountSignIn::prepareEmailSignIn(usernameField_->text(), passwordField_->text(), gender);
  KRToast::showStatusWithString(kSigningInText);
  const QString label = genderLabel(tag);
  // The handlers capture the gender and its label by value and not the page, so the reply is
  // handled in full even if the page has gone.
  KRHttpApi::apiAuth()->requestWithSuccess(
      [gender, label](const QJsonValue& data) {
        auto info = KRUserInfo::shareInfo();
        // Read before the reply changes the stored user, then passed on to takeCouple. Without a
        // current user it is a null value.
        const QJsonValue email = info->me() ? info->me()->email() : QJsonValue();
        KRAccountSignIn::takeTokens(data);
        const QJsonObject user = data.toObject().value(QStringLiteral("user")).toObject();
        KRAccountSignIn::takeCouple(user.value(QStringLiteral("male_id")), user.value(QStringLiteral("female_id")),
                                    user.value(QStringLiteral("lovers_id")), gender, email);
        // Archived after the tokens and the couple are taken and before the main screen opens, so
        // the saved state is that of the new sign-in.
        info->archiveToDisk();
        KRAccountSignIn::rememberEmail(info->email());
        KRToast::dismiss();
        KRAppDelegate::switchToMainWith(false);
        KRHttpHooks::event(QStringLiteral("4_start_login_success"), label);
      },
      [](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
        KRHttpHooks::event(QStringLiteral("4_start_login_account_error"), QString());
        KRAccountSignIn::failed(error, kSigningInText);
      });
}

// The page is pushed, not presented, so without a navigation controller nothing opens.
void KRLoginViewController::registerClicked() {
  bgClicked();
  KRHttpHooks::event(QStringLiteral("4_start_login_clicked_register"), QString());
  if (auto nav = navigationController()) nav->pushViewController(std::make_shared<KRRegisterViewController>(), true);
}

void KRLoginViewController::feedbackClicked() {
  KRHttpHooks::event(QStringLiteral("4_start_login_clicked_feedback"), QStringLiteral("2"));
  bgClicked();
  presentWithBackItem(std::make_shared<KRFeedBackViewController>(true));
}

// bgClicked has to come first: it completes the address in the user-name field, which is then
// handed to the reset form.
void KRLoginViewController::forgetPasswordClicked() {
  bgClicked();
  KRHttpHooks::event(QStringLiteral("4_start_login_clicked_forget"), QStringLiteral("1"));
  presentWithBackItem(KRForgetPasswordViewController::initFromEmail(usernameField_->text()));
}

// The screen becomes the root of a new navigation controller, where there is nothing to pop, so it
// gets a back item that dismisses it. The item belongs to the screen, hence the weak pointer in
// its action.
void KRLoginViewController::presentWithBackItem(const ui::ViewController::Ptr& screen) {
  const std::weak_ptr<ui::ViewController> weakScreen = screen;
  screen->navigationItem()->setLeftBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonBackIconImage"), screen, [weakScreen] {
        if (auto s = weakScreen.lock()) s->dismissViewControllerAnimated(true);
      }));
  presentViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(screen), true);
}

void KRLoginViewController::bgClicked() {
  usernameField_->resignFirstResponder();
  passwordField_->resignFirstResponder();
}

void KRLoginViewController::weiboLogin() { loginWithPlatform(clients::kSocialPlatformSina); }
void KRLoginViewController::qqlogin() { loginWithPlatform(clients::kSocialPlatformQQ); }
void KRLoginViewController::wechatLogin() { loginWithPlatform(clients::kSocialPlatformWechatSession); }

// The three platform buttons differ just in the identifier. The page goes along as the controller
// for the platform's sign-in.
void KRLoginViewController::loginWithPlatform(const QString& identifier) {
  KRSocialSignIn::loginWithPlatform(identifier, sharedController());
}

// Return in the user-name field moves on to the password. In the password field it starts nothing,
// because signing in needs a gender and that comes from the button pressed.
bool KRLoginViewController::textFieldShouldReturn(ui::TextField& textField) {
  if (&textField == usernameField_.get()) passwordField_->becomeFirstResponder();
  return true;
}

// Clearing the user name also drops the remembered address, so a later visit does not fill it in
// again. Clearing the password leaves it alone.
bool KRLoginViewController::textFieldShouldClear(ui::TextField& textField) {
  if (&textField == usernameField_.get()) KRAccountSignIn::forgetLastLoginEmail();
  return true;
}
