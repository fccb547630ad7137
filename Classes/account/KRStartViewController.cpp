/*
 * Lays out the welcome page and sends its buttons two ways. Register and log in report an event
 * and ask the start manager to switch page, while the three platform buttons meet in
 * loginWithPlatform, which hands this page to the social sign-in. viewDidLoad creates the widgets,
 * hides platform buttons whose client is missing and connects the taps.
 */
#include "Classes/account/KRStartViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/account/KRAccountFormStyle.h"
#include "Classes/account/KRSocialSignIn.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/UI/Controllers/NavigationController.h"

namespace {

constexpr double kButtonWidth = 240;
constexpr double kButtonHeight = 44;

}  // namespace

void KRStartViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  const auto& root = view();
  const ui::Rect bounds = root->bounds();
  const double width = bounds.size.width;
  root->setBackgroundColor(KRSkinManager::shareInstance()
                               ->colorWithKey(QStringLiteral("kMainBackgroundColor"))
                               .value_or(ui::Color::clear()));

  // Added before the buttons so that it lies beneath them.
  backgroundImageView_ = std::make_shared<ui::ImageView>(bounds);
  backgroundImageView_->setImage(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("start_bg")));
  backgroundImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  root->addSubview(backgroundImageView_);

  const double x = (width - kButtonWidth) / 2;
  // On a 320 by 480 screen x is 40, the register button covers 264 to 308 and the log-in button
  // 324 to 368, two points above the social row at 370. A lower position or a larger gap would
  // make them overlap there.
  const double top = bounds.size.height * 0.55;
  registerButton_ = KRAccountFormStyle::makeRoundButton({x, top, kButtonWidth, kButtonHeight}, QStringLiteral("注册"));
  loginButton_ = KRAccountFormStyle::makeRoundButton({x, top + kButtonHeight + 16, kButtonWidth, kButtonHeight},
                                                     QStringLiteral("登录"));
  root->addSubview(registerButton_);
  root->addSubview(loginButton_);

  auto row = KRAccountFormStyle::addSocialRow(*root, width, bounds.size.height - 110);
  // The row is built by the shared form style; the page keeps its parts so that they can be hidden
  // and connected below.
  textLabel_ = row.caption;
  weixinButton_ = row.weixin;
  qqButton_ = row.qq;
  sinaButton_ = row.sina;
  KRSocialSignIn::applyButtonVisibility(*weixinButton_, *qqButton_, *sinaButton_, *textLabel_);

  // Weak, because the buttons belong to this page and a strong pointer in their handlers would
  // keep it alive.
  const std::weak_ptr<KRStartViewController> weak = std::static_pointer_cast<KRStartViewController>(sharedController());
  KRAccountFormStyle::onTap(registerButton_, weak, &KRStartViewController::registerButtonClicked);
  KRAccountFormStyle::onTap(loginButton_, weak, &KRStartViewController::loginButtonClicked);
  KRAccountFormStyle::onTap(weixinButton_, weak, &KRStartViewController::weixinLogin);
  KRAccountFormStyle::onTap(qqButton_, weak, &KRStartViewController::qqLogin);
  KRAccountFormStyle::onTap(sinaButton_, weak, &KRStartViewController::weiboLogin);
}

void KRStartViewController::viewWillAppear(bool animated) {
  KRBaseViewController::viewWillAppear(animated);
  // Repeated at each appearance, since another page of the same navigation controller may have
  // shown the bar.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

void KRStartViewController::viewDidAppear(bool animated) {
  KRBaseViewController::viewDidAppear(animated);
  // Sent each time the page appears, so coming back to it counts again.
  KRHttpHooks::event(QStringLiteral("4_start_welcome_appear"), QString());
}

void KRStartViewController::registerButtonClicked() {
  KRHttpHooks::event(QStringLiteral("4_start_click_register"), QString());
  // Index 2 is the sign-up page, 1 the log-in page.
  KRStartManager::shareManager()->switchToIndex(2);
}

void KRStartViewController::loginButtonClicked() {
  KRHttpHooks::event(QStringLiteral("4_start_click_login"), QString());
  KRStartManager::shareManager()->switchToIndex(1);
}

void KRStartViewController::weixinLogin() { loginWithPlatform(clients::kSocialPlatformWechatSession); }
void KRStartViewController::qqLogin() { loginWithPlatform(clients::kSocialPlatformQQ); }
void KRStartViewController::weiboLogin() { loginWithPlatform(clients::kSocialPlatformSina); }

void KRStartViewController::loginWithPlatform(const QString& identifier) {
  // The page passed here is where the platform login starts and whose navigation controller
  // receives the sign-up page if the platform user has no couple account.
  KRSocialSignIn::loginWithPlatform(identifier, sharedController());
}
