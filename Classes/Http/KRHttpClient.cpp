#include "Classes/Http/KRHttpClient.h"

#include "Classes/Http/NSURLRequest+Extension.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/KRAppConfiguration.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"

#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& handlerMutex() {
  static QMutex m;
  return m;
}

}  // namespace

KRHttpClient::KRHttpClient(const QString& domain, bool isHttps)
    : net::HttpClient(
          QUrl(QStringLiteral("%1%2").arg(isHttps ? QStringLiteral("https://") : QStringLiteral("http://"), domain))),
      domain_(domain),
      legal_(isLegalDomain(domain)) {
  if (legal_) {
    setDefaultHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    setDefaultHeader(QStringLiteral("Content-type"), QStringLiteral("application/json"));
    setParameterEncoding(net::ParameterEncoding::JSON);
  } else {
    setParameterEncoding(net::ParameterEncoding::Form);
  }
}

QStringList KRHttpClient::domainArray() {
  static const QStringList hosts = KRAppConfiguration::coupleServiceHosts();
  return hosts;
}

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
    return std::make_shared<KRHttpClient>(hosts.value(0),
                                          KRAppConfiguration::coupleServiceScheme() == QLatin1String("https"));
  }();
  return client;
}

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
  std::optional<QJsonObject> decorated = parameters;
  if (legal_) {
    QJsonObject params = parameters.value_or(QJsonObject());
    const QString token = KRUserInfo::shareInfo()->access_token();
    if (!token.isNull()) {
      params.insert(QStringLiteral("access_token"), token);
    }
    params.insert(QStringLiteral("udid"), udid());
    decorated = params;
  }
  net::URLRequest request = net::HttpClient::requestWithMethod(method, path, decorated);
  if (decorated) {
    NSURLRequest_Extension::setParams(request,
                                      QString::fromUtf8(QJsonDocument(*decorated).toJson(QJsonDocument::Compact)));
  }
  NSURLRequest_Extension::setRequestTime(request, fnd::Clock::now());
  return request;
}

void KRHttpClient::registerErrorHandler(ApiErrorHandlerClass handler) {
  QMutexLocker lock(&handlerMutex());
  errorHandler_ = std::move(handler);
}

ApiErrorHandlerClass KRHttpClient::errorHandlerClass() const {
  QMutexLocker lock(&handlerMutex());
  return errorHandler_;
}
