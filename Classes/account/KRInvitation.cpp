/*
 * Words the invitation and sends it by text message or through the social client. A caller shows
 * the keys with their labels, builds the text with message() and passes it as `body` to sendSMS or
 * shareText. The two report differently: shareText calls back with the outcome, while a text
 * message ends in the composer's delegate, which can hand the result to finishSMS. No state is
 * kept between calls.
 */
#include "Classes/account/KRInvitation.h"

#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/UI/Controllers/AlertView.h"

namespace KRInvitation {

QString sheetTitle() { return QStringLiteral("邀请另一半和你共同使用"); }

QStringList shareKeys() { return {KRShareSMSKey, KRShareQQKey, KRShareWeixinSessionKey}; }

// A key added to shareKeys needs a branch here too, or its label is empty.
QString labelForKey(const QString& key) {
  if (key == KRShareSMSKey) return QStringLiteral("短信");
  if (key == KRShareQQKey) return QStringLiteral("QQ");
  if (key == KRShareWeixinSessionKey) return QStringLiteral("微信");
  return {};
}

QString downloadPageURL() {
  QString host = KRAppConfiguration::string(QStringLiteral("couple_service"), QStringLiteral("download_page_host"));
  // Host and scheme fall back separately: the host to the first of the service's hosts, the scheme
  // to "http".
  if (host.isEmpty()) {
    host = KRAppConfiguration::coupleServiceHosts().value(0);
  }
  QString scheme = KRAppConfiguration::coupleServiceScheme();
  if (scheme.isEmpty()) {
    scheme = QStringLiteral("http");
  }
  return QStringLiteral("%1://%2/xiazai").arg(scheme, host);
}

QString message(const QString& email) {
  // arg() works on the literal before the address of the download page is appended, so a percent
  // sign in that address is never taken for a marker.
  return QStringLiteral(
             "亲爱的，我刚下载了“云笺集”，我们可以用它共同记录我们的恋爱时光，还可以聊天～我们共同的账号是%1，"
             "密码你自己猜。云笺集下载地址>")
             .arg(email) +
         downloadPageURL();
}

// A null presenter is refused with the same alert as a device without text messages. True means
// that the composer was presented, not that a message was sent.
bool sendSMS(const std::shared_ptr<ui::ViewController>& presenter,
             const std::weak_ptr<ui::MessageComposeViewControllerDelegate>& delegate, const QString& body) {
  if (!ui::MessageComposeViewController::canSendText() || !presenter) {
    auto alert = std::make_shared<ui::AlertView>(
        QStringLiteral("Error"), QStringLiteral("Your device doesn't support SMS!"), QStringLiteral("OK"));
    alert->show();
    return false;
  }
  auto composer = std::make_shared<ui::MessageComposeViewController>();
  composer->setBody(body);
  composer->setMessageComposeDelegate(delegate);
  presenter->presentViewController(composer, true);
  return true;
}

// The composer closes whatever the result; sent and cancelled messages get no toast.
void finishSMS(ui::MessageComposeViewController& composer, ui::MessageComposeResult result) {
  composer.dismissViewControllerAnimated(true);
  if (result == ui::MessageComposeResult::Failed) {
    KRToast::showErrorWithString(QStringLiteral("发送失败,请检查你的手机通讯是否畅通"));
  }
}

void shareText(const QString& platform, const QString& body, const std::shared_ptr<ui::ViewController>& presenter,
               std::function<void(bool sent)> done) {
  clients::SocialShareContent content;
  content.text = body;
  // `done` moves into the handler so that it outlives this call. Any code other than success, a
  // cancelled share included, is reported as false.
  clients::SocialClient::shared().share(platform, content, presenter,
                                        [done = std::move(done)](const clients::SocialResponse& response) {
                                          if (done) done(response.responseCode == clients::kSocialResponseSuccess);
                                        });
}

}  // namespace KRInvitation
