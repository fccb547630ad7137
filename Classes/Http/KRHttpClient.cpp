/*
 * Supplies the clients for the service's hosts and decides which hosts may receive the account's
 * data. The constructor settles that question once through isLegalDomain, and requestWithMethod
 * later adds the token and udid or leaves the parameters alone accordingly.
 */
#include "Classes/Http/KRHttpClient.h"

#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Foundation/Device.h"

KRHttpClient::KRHttpClient(const QString& domain, bool isHttps)
    : KRServiceClient(domain, isHttps, isLegalDomain(domain)) {}

QStringList KRHttpClient::domainArray() {
  static const QStringList hosts = KRAppConfiguration::coupleServiceHosts();
  return hosts;
}

// An empty short-link domain is refused before the suffix test, since the suffix would then be a
// bare dot. With "s.t" as the short link, "a.s.t" passes and "as.t" does not.
bool KRHttpClient::isLegalDomain(const QString& host) {
  if (host.isEmpty()) {
    return false;
  }
  if (domainArray().contains(host, Qt::CaseInsensitive)) {
    return true;
  }
  // The short-link domain itself or any name under it; merely ending in its letters is not enough.
  const QString shortLink = KRAppConfiguration::shortLinkDomain();
  if (shortLink.isEmpty()) {
    return false;
  }
  return host.compare(shortLink, Qt::CaseInsensitive) == 0 ||
         host.endsWith(QLatin1Char('.') + shortLink, Qt::CaseInsensitive);
}

std::shared_ptr<KRHttpClient> KRHttpClient::client_API() {
  static const std::shared_ptr<KRHttpClient> client = [] {
    const QStringList hosts = domainArray();
    // value(0) gives an empty host when none is configured, where an index would assert.
    return std::make_shared<KRHttpClient>(hosts.value(0),
                                          KRAppConfiguration::coupleServiceScheme() == QLatin1String("https"));
  }();
  return client;
}

// Joins the first label of the main host to the short-link domain: "api.x.y" and "s.t" give
// "api.s.t". Every call makes a new client.
std::shared_ptr<KRHttpClient> KRHttpClient::client_Zib() {
  const QString domain = client_API()->domain();
  const QString first = domain.section(QLatin1Char('.'), 0, 0);
  return std::make_shared<KRHttpClient>(QStringLiteral("%1.%2").arg(first, KRAppConfiguration::shortLinkDomain()),
                                        false);
}

std::shared_ptr<KRHttpClient> KRHttpClient::client_Upload() {
  static const std::shared_ptr<KRHttpClient> client =
      std::make_shared<KRHttpClient>(KRAppConfiguration::uploadHost(), false);
  return client;
}

QString KRHttpClient::udid() { return QStringLiteral("ios_%1").arg(fnd::Device::identifier()); }

net::URLRequest KRHttpClient::requestWithMethod(const QString& method, const QString& path,
                                                const std::optional<QJsonObject>& parameters) const {
  if (!isLegal()) {
    return recordedRequest(method, path, parameters);
  }
  QJsonObject params = withAccessToken(parameters);
  // Inserted last, so it replaces a udid given by the caller.
  params.insert(QStringLiteral("udid"), udid());
  return recordedRequest(method, path, params);
}
