#pragma once

#include "Classes/Http/KRServiceClient.h"

#include <QStringList>

// The client that builds every request of the couple service. On the service's own (legal) hosts it adds
// the account's access token and the device's udid and speaks JSON; on other hosts it passes parameters
// through untouched as a form.
class KRHttpClient final : public KRServiceClient {
 public:
  KRHttpClient(const QString& domain, bool isHttps);

  // Production, lab and development hosts, from configuration.
  [[nodiscard]] static QStringList domainArray();
  [[nodiscard]] static bool isLegalDomain(const QString& host);

  [[nodiscard]] static std::shared_ptr<KRHttpClient> client_API();
  [[nodiscard]] static std::shared_ptr<KRHttpClient> client_Zib();
  [[nodiscard]] static std::shared_ptr<KRHttpClient> client_Upload();

  [[nodiscard]] net::URLRequest requestWithMethod(const QString& method, const QString& path,
                                                  const std::optional<QJsonObject>& parameters) const override;

  // "ios_" and the device's identifier, the same on every launch.
  [[nodiscard]] static QString udid();
};
