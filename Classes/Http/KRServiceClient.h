#pragma once

#include "Classes/Http/ApiErrorProtocol.h"
#include "Platform/Net/HttpClient.h"

#include <QMutex>

// A client of one of our own services. On the service's own (legal) hosts it speaks JSON: Accept and
// Content-type headers and JSON bodies; elsewhere it sends forms. Every request it builds records its
// parameters' JSON text and the moment it was built; it keeps the error handler its calls report to.
class KRServiceClient : public net::HttpClient {
 public:
  KRServiceClient(const QString& domain, bool isHttps, bool legal);

  [[nodiscard]] const QString& domain() const { return domain_; }
  [[nodiscard]] bool isLegal() const { return legal_; }

  void registerErrorHandler(ApiErrorHandlerClass handler);
  [[nodiscard]] ApiErrorHandlerClass errorHandlerClass() const;

 protected:
  // The caller's parameters with the account's access token, when it has one, in place of any given.
  [[nodiscard]] static QJsonObject withAccessToken(const std::optional<QJsonObject>& parameters);
  // The request for parameters already decorated by the subclass, with both values recorded.
  [[nodiscard]] net::URLRequest recordedRequest(const QString& method, const QString& path,
                                                const std::optional<QJsonObject>& parameters) const;

 private:
  QString domain_;
  bool legal_ = false;
  mutable QMutex handlerMutex_;
  ApiErrorHandlerClass errorHandler_;
};
