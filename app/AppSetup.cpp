/*
 * Connects the program's parts from its configuration: installs the app environment, hands the
 * chat server to the IM client, sets the device locale and routes links. wire() does the first
 * two; applyDeviceLocale() and routeLink() are called on their own. A missing chat host, unusable
 * port or empty locale leaves the earlier setting in place.
 */
#include "app/AppSetup.h"

#include "app/AppEnvironment.h"
#include "app/LinkRelay.h"

#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/URL.h"

#include <QJsonObject>
#include <QLocale>

#include <optional>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6. The C library reads the address: Qt's network library is
// not loaded at start.
bool isLoopback(const QString& host) {
  if (host == QLatin1String("localhost")) return true;
  const QByteArray text = host.toLatin1();
  in_addr v4{};
  if (::inet_aton(text.constData(), &v4) != 0) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  // A host name other than localhost parses as neither form and counts as remote, without a
  // lookup.
  if (::inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

}  // namespace

namespace AppSetup {

void wire(const std::shared_ptr<KRAppDelegate>& /*delegate*/) {
  AppEnvironment::install();
  configureChatServer();
}

void configureChatServer() {
  const QJsonObject chat = KRAppConfiguration::all().value(QStringLiteral("chat")).toObject();
  const QString host = chat.value(QStringLiteral("host")).toString();
  const int port = chat.value(QStringLiteral("port")).toInt();
  // toInt() gives 0 for a missing or non-numeric port, so the range test catches those too, and
  // the cast to quint16 below cannot lose digits.
  if (host.isEmpty() || port <= 0 || port > 65535) return;
  clients::IMServer server;
  server.host = host;
  server.port = static_cast<quint16>(port);
  // Without a configured domain the one IMServer starts with is kept.
  server.domain = chat.value(QStringLiteral("domain")).toString(server.domain);
  // Only a server on this machine may be reached without TLS.
  server.requireTls = !isLoopback(host);
  server.uploadService = chat.value(QStringLiteral("upload_service")).toString();
  server.fileUrlPrefix = chat.value(QStringLiteral("file_url_prefix")).toString();
  clients::IMClient::sharedClient()->setServer(server);
}

void applyDeviceLocale() {
  const QString identifier = KRAppConfiguration::string(QStringLiteral("device"), QStringLiteral("locale"));
  if (identifier.isEmpty()) return;
  fnd::Locale::setCurrent(fnd::Locale(identifier));
  // Qt keeps its own default, used by QLocale objects default-constructed from now on, so it is
  // set to the same identifier.
  QLocale::setDefault(QLocale(identifier));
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
