/*
 * Prepares requests for a service: the constructor fixes the body encoding, withAccessToken adds
 * the account's token, and recordedRequest builds the request and attaches the values that are
 * read back later. The error handler is kept apart from this under a mutex, so it can be replaced
 * while another thread reads it.
 */
#include "Classes/Http/KRServiceClient.h"

#include "Classes/Http/NSURLRequest+Extension.h"
#include "Classes/Model/KRUserInfo.h"
#include "Platform/Foundation/Clock.h"

#include <QJsonDocument>
#include <QMutexLocker>

KRServiceClient::KRServiceClient(const QString& domain, bool isHttps, bool legal)
    : net::HttpClient(
          QUrl(QStringLiteral("%1%2").arg(isHttps ? QStringLiteral("https://") : QStringLiteral("http://"), domain))),
      domain_(domain),
      legal_(legal) {
  if (legal_) {
    setDefaultHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    setDefaultHeader(QStringLiteral("Content-type"), QStringLiteral("application/json"));
    setParameterEncoding(net::ParameterEncoding::JSON);
  } else {
    setParameterEncoding(net::ParameterEncoding::Form);
  }
}

QJsonObject KRServiceClient::withAccessToken(const std::optional<QJsonObject>& parameters) {
  QJsonObject params = parameters.value_or(QJsonObject());
  const QString token = KRUserInfo::shareInfo()->access_token();
  // Only a null token is left out; an empty one that is not null is still inserted. insert()
  // replaces a token the caller passed.
  if (!token.isNull()) {
    params.insert(QStringLiteral("access_token"), token);
  }
  return params;
}

net::URLRequest KRServiceClient::recordedRequest(const QString& method, const QString& path,
                                                 const std::optional<QJsonObject>& parameters) const {
  // The call names the base class, so a subclass's own requestWithMethod can use this method
  // without coming back to itself.
  net::URLRequest request = net::HttpClient::requestWithMethod(method, path, parameters);
  // An empty object is recorded as "{}", while absent parameters record nothing.
  if (parameters) {
    NSURLRequest_Extension::setParams(request,
                                      QString::fromUtf8(QJsonDocument(*parameters).toJson(QJsonDocument::Compact)));
  }
  NSURLRequest_Extension::setRequestTime(request, fnd::Clock::now());
  return request;
}

void KRServiceClient::registerErrorHandler(ApiErrorHandlerClass handler) {
  QMutexLocker lock(&handlerMutex_);
  errorHandler_ = std::move(handler);
}

ApiErrorHandlerClass KRServiceClient::errorHandlerClass() const {
  QMutexLocker lock(&handlerMutex_);
  return errorHandler_;
}
