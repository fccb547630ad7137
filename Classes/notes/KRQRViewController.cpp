#include "Classes/notes/KRQRViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/notes/KRQRCode.h"
#include "Classes/notes/KRQRNotePreviewController.h"
#include "Classes/notes/KRQRNoteViewController.h"
#include "Classes/shell/KRToast.h"
#include "Classes/shell/Tools.h"
#include "Classes/shell/UIView+Extension.h"

#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"

void KRQRViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("扫一扫"));
  view()->setBackgroundColor(ui::Color::black());
}

void KRQRViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  startRead();
}

void KRQRViewController::viewWillDisappear(bool animated) {
  KRSecondViewController::viewWillDisappear(animated);
  stopRead();
}

bool KRQRViewController::readImage(const QImage& image) {
  if (!running_) return false;
  const auto text = KRQRCode::textInImage(image);
  if (!text) return false;
  // One code per scan: a second code in view while this one is looked up is ignored.
  stopRead();
  handleString(*text);
  return true;
}

void KRQRViewController::handleString(const QString& text) {
  std::weak_ptr<ui::ViewController> weak = sharedController();
  const auto url = fnd::URL::URLWithString(text);
  if (!url || url->host().isEmpty() || (url->scheme() != QLatin1String("http") && url->scheme() != QLatin1String("https"))) {
    auto alert = std::make_shared<ui::AlertView>(QString(), text, QStringLiteral("确定"), QStringList{QStringLiteral("复制")});
    UIView_Extension::showWithCompletionHandler(alert, [weak, text](int index) {
      if (index == 1) fnd::Pasteboard::generalPasteboard()->setString(text);
      if (const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock())) me->backToRootVC();
    });
    return;
  }
  // Asked at the code's host and path only, over plain web; the client adds the couple's token only on the
  // service's own hosts.
  const QString host = url->port() ? QStringLiteral("%1:%2").arg(url->host()).arg(*url->port()) : url->host();
  const KRHttpClient client(host, false);
  const auto request = client.requestWithMethod(QStringLiteral("GET"), url->path().isEmpty() ? QStringLiteral("/") : url->path(),
                                                QJsonObject{{QStringLiteral("action"), QStringLiteral("json")}});
  KRToast::showStatusWithString(QStringLiteral("加载中..."));
  std::make_shared<KRHttpApi>(request)->requestWithSuccess(
      [weak, text](const QJsonValue& data) {
        const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock());
        if (!me) return;
        const QJsonObject reply = data.toObject();
        const QString kind = reply.value(QStringLiteral("t")).toString();
        if (kind == QLatin1String("qrnote")) {
          KRToast::dismiss();
          auto note = std::make_shared<KRRestNote>(data);
          // A note stored from a phone carries its text the way the phone posts it, as "content".
          const QJsonValue shown = note->text();
          const QString content = reply.value(QStringLiteral("content")).toString();
          if ((!shown.isString() || shown.toString().isEmpty()) && !content.isEmpty()) {
            auto resource = std::make_shared<KRRestText>();
            resource->setContent(content);
            note->setResource_type(KRNoteResourceTypeText);
            note->setResource({resource});
          }
          auto preview = std::make_shared<KRQRNotePreviewController>(note);
          preview->setScanned(true);
          preview->setLevel(static_cast<int>(reply.value(QStringLiteral("level")).toInteger()));
          preview->setUrl(text);
          if (const auto nav = me->navigationController()) nav->pushViewController(preview, true);
        } else if (kind == QLatin1String("redirect")) {
          if (Tools::jumpToURL(fnd::URL::URLWithString(reply.value(QStringLiteral("redirect")).toString()))) {
            KRToast::dismiss();
          } else {
            KRToast::showErrorWithString(QStringLiteral("链接跳转失败"));
            me->backToRootVC();
          }
        } else {
          // Voice and video codes open their result screen once it lands; until then they count as unknown.
          KRToast::showErrorWithString(QStringLiteral("该版本不支持此二维码,请升级哦"));
          me->back();
        }
      },
      [weak, text](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
        KRToast::dismiss();
        const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock());
        if (!me) return;
        if (error.code == kRetUnwritten) {
          *handled = true;
          auto entry = std::make_shared<KRQRNoteViewController>();
          entry->setUrl(text);
          if (const auto nav = me->navigationController()) nav->pushViewController(entry, true);
          return;
        }
        if (error.code == kRetOthersPrivate) {
          *handled = true;
          auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("这是别人的私密双鲤签，还是表看了啦~"),
                                                       QStringLiteral("确定"));
          UIView_Extension::showWithCompletionHandler(alert, [weak](int) {
            if (const auto again = std::static_pointer_cast<KRQRViewController>(weak.lock())) again->back();
          });
          return;
        }
        // Any other answer: an ordinary web address opens in the browser.
        if (Tools::jumpToURL(fnd::URL::URLWithString(text))) {
          *handled = true;
          return;
        }
        me->backToRootVC();
      });
}
