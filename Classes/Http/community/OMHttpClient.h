#pragma once

#include "Classes/Http/KRServiceClient.h"

#include <QStringList>

#include <memory>

// The one client of the community service. On the service's own hosts it adds the couple account's token,
// the client tag `via` and, on POST, the device's udid with its check value, and speaks JSON; any other host
// gets the caller's parameters untouched as a form.
class OMHttpClient final : public KRServiceClient {
 public:
  OMHttpClient(const QString& domain, bool isHttps);

  // Production, lab and development hosts, from configuration.
  [[nodiscard]] static QStringList domainArray();
  // Exactly one of those names, letter for letter.
  [[nodiscard]] static bool isLegalDomain(const QString& host);
  // The shared client for the production host.
  [[nodiscard]] static std::shared_ptr<OMHttpClient> client_API();

  [[nodiscard]] net::URLRequest requestWithMethod(const QString& method, const QString& path,
                                                  const std::optional<QJsonObject>& parameters) const override;

  // The report sheet for an item (kind 1 tree, 2 bud, 3 sub-bud, and its id): four reasons and "取消"; a
  // reason sends the report behind a status toast and answers with its own toast, claiming any failure.
  // With the title line when opened from a report button, without it from a long-press menu.
  static void reportResource(int entityResourceType, const QJsonValue& id, bool withTitle = false);

  // The first six hex digits of MD5("omela:" + request salt + "_" + udid).
  [[nodiscard]] static QString udkeyForUdid(const QString& udid);
};
