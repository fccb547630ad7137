#include "app/AppSetup.h"

#include "app/LinkRelay.h"

#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRPushManager.h"
#include "Classes/shell/KRAppConfiguration.h"
#include "Classes/shell/KRLogger.h"
#include "Classes/shell/Tools.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/URL.h"

#include <QHostAddress>
#include <QJsonObject>

namespace {

// The push manager hands payloads to the application delegate, which routes them once it is unlocked.
class PushToDelegate final : public KRPushManagerDelegate {
 public:
  explicit PushToDelegate(std::weak_ptr<KRAppDelegate> delegate) : delegate_(std::move(delegate)) {}
  void pushManagerDidRecevied(const std::optional<QVariantMap>& payload) override {
    if (const auto delegate = delegate_.lock()) delegate->pushManagerDidRecevied(payload);
  }

 private:
  std::weak_ptr<KRAppDelegate> delegate_;
};

bool isLoopback(const QString& host) {
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

namespace AppSetup {

void installAppHooks(const std::shared_ptr<KRAppDelegate>& delegate) {
  auto hooks = KRAppDelegate::hooks();
  auto pushDelegate = std::make_shared<PushToDelegate>(delegate);
  hooks.startPush = [pushDelegate] {
    const auto manager = KRPushManager::shareInstance();
    manager->setDelegate(pushDelegate);
    manager->startSdk();
  };
  hooks.reportPushInfo = [] { KRPushManager::shareInstance()->reportPushInfo(); };
  hooks.setDeviceToken = [](const QString& token) { KRPushManager::shareInstance()->setDeviceToken(token); };
  hooks.handleRemoteNotification = [](const QVariantMap& payload) {
    KRMessageCenter::shareCenter()->handleRemoteNotification(payload);
  };
  hooks.messageCount = [] { return KRMessageCenter::shareCenter()->messageCount(); };
  hooks.registerLocalNotification = [] { KRMessageCenter::shareCenter()->registerLocalNotification(); };
  KRAppDelegate::setHooks(std::move(hooks));
}

void configureChatServer() {
  const QJsonObject chat = KRAppConfiguration::all().value(QStringLiteral("chat")).toObject();
  const QString host = chat.value(QStringLiteral("host")).toString();
  const int port = chat.value(QStringLiteral("port")).toInt();
  if (host.isEmpty() || port <= 0 || port > 65535) return;
  clients::IMServer server;
  server.host = host;
  server.port = static_cast<quint16>(port);
  server.domain = chat.value(QStringLiteral("domain")).toString(server.domain);
  server.requireTls = !isLoopback(host);
  server.uploadService = chat.value(QStringLiteral("upload_service")).toString();
  server.fileUrlPrefix = chat.value(QStringLiteral("file_url_prefix")).toString();
  clients::IMClient::sharedClient()->setServer(server);
}

bool routeLink(const QUrl& link) {
  bool taken = false;
  if (link.scheme() == LinkRelay::kAppScheme) {
    taken = fnd::Application::sharedApplication()->handleOpenURL(link, QStringLiteral("command line"));
  } else {
    taken = Tools::jumpToURL(fnd::URL::URLWithString(link.toString(QUrl::FullyEncoded)));
  }
  // Scheme and host only: a query may carry what the log must not.
  KRLOG(4, "UI", "link %1://%2 %3", link.scheme(), link.host(), taken ? QStringLiteral("routed") : QStringLiteral("not taken"));
  return taken;
}

}  // namespace AppSetup
