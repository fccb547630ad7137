/*
 * Signs a user in through a social platform in two stages: the platform's own login, then a
 * request that trades the platform user for a couple account. Success stores tokens and couple,
 * saves them and switches to the main interface; one particular error code leads to the sign-up
 * page instead. The platform code chosen at the start is passed through the callbacks and decides
 * the event, the Weibo follow and the sign-up's tag.
 */
#include "Classes/account/KRSocialSignIn.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountSignIn.h"
#include "Classes/account/KROfficialWeibo.h"
#include "Classes/account/KRRegisterDetailInfoViewController.h"
#include "Classes/account/KRSocialPlatform.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <QJsonObject>

namespace KRSocialSignIn {

namespace {

// The service's answer for a platform user without a couple account. loginWithPlatform treats it
// as the start of a sign-up and not as a failure.
constexpr int kNoCoupleAccount = 40010;

QString successEvent(int code) {
  switch (code) {
    case 1:
      return QStringLiteral("4_login_with_weibo");
    case 2:
      return QStringLiteral("4_login_with_qq");
    // Stands for code 3: loginWithPlatform has already turned away code 0.
    default:
      return QStringLiteral("4_login_with_weixin");
  }
}

void signedIn(const QJsonValue& data, int code) {
  KRAccountSignIn::takeTokens(data);
  // The phone takes the gender of the account the platform user belongs to.
  const QJsonObject user = data.toObject().value(QStringLiteral("user")).toObject();
  // Whatever is not 1, a missing gender included, counts as 2.
  const int gender = user.value(QStringLiteral("gender")).toInt() == 1 ? 1 : 2;
  KRAccountSignIn::takeCouple(user.value(QStringLiteral("male_id")), user.value(QStringLiteral("female_id")),
                              user.value(QStringLiteral("lovers_id")), gender);
  // Saved after both the tokens and the couple are taken, and before the main interface opens.
  KRUserInfo::shareInfo()->archiveToDisk();
  if (code == 1) KROfficialWeibo::followOfficalWeiboWithPost(false);
  KRHttpHooks::event(successEvent(code), QString());
  KRToast::dismiss();
  KRAppDelegate::switchToMainWith(false);
}

}  // namespace

void applyButtonVisibility(ui::Button& weixin, ui::Button& qq, ui::Button& sina, ui::Label& caption) {
  const auto& client = clients::SocialClient::shared();
  const bool wechat = client.isInstalled(clients::SocialApp::WeChat);
  const bool qqClient = client.isInstalled(clients::SocialApp::QQ);
  if (!wechat) weixin.setHidden(true);
  if (!qqClient) {
    qq.setHidden(true);
    sina.setHidden(true);
  }
  if (!wechat && !qqClient) caption.setHidden(true);
}

void loginWithPlatform(const QString& identifier, const std::shared_ptr<ui::ViewController>& page) {
  const int code = KRSocialPlatform::codeForIdentifier(identifier);
  // An identifier outside the three ends here, before a login is started.
  if (code == 0) return;
  std::weak_ptr<ui::ViewController> weakPage = page;
  auto& client = clients::SocialClient::shared();
  client.login(identifier, page, [identifier, code, weakPage](const clients::SocialResponse& response) {
    // A login that did not succeed, or left no account behind, sends nothing to the service.
    if (!response.succeeded()) return;
    const auto account = clients::SocialClient::shared().account(identifier);
    if (!account) return;
    const QJsonObject params{{QStringLiteral("platform"), code},
                             {QStringLiteral("uid"), account->usid},
                             {QStringLiteral("ukey"), KRSocialPlatform::ukey(account->usid, code)}};
    KRHttpApi::apiAuthWithThirdAccount(params)->requestWithSuccess(
        [code](const QJsonValue& data) { signedIn(data, code); },
        [code, weakPage](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
          // Other errors return with the flag untouched, so they are not claimed here. This one is
          // claimed, because the sign-up page is the response to it.
          if (error.code != kNoCoupleAccount) return;
          *handled = true;
          const auto from = weakPage.lock();
          const auto nav = from ? from->navigationController() : nullptr;
          if (!nav) return;
          auto detail = std::make_shared<KRRegisterDetailInfoViewController>();
          // The tag tells the details page which platform the sign-up belongs to; the e-mail path
          // sets a username and password instead.
          detail->setTag(code);
          nav->pushViewController(detail, true);
        });
  });
}

}  // namespace KRSocialSignIn
