#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The application's configuration: service hosts, schemes, keys and secrets. It is read from the bundle's
// config/korrin.json, then from the file named by the environment variable KORRIN_CONFIG (its members
// replace the bundle's, section by section), then from what a test or the demo run overrides in code.
// Built-in keys live only in the bundle file, never in source.
class KRAppConfiguration final {
 public:
  [[nodiscard]] static QJsonObject all();
  // A member of a section, e.g. value("couple_service", "client_id"); undefined when absent.
  [[nodiscard]] static QJsonValue value(const QString& section, const QString& key);
  [[nodiscard]] static QString string(const QString& section, const QString& key);

  // Members given here replace the loaded ones, section by section (tests, the demo run).
  static void overrideSection(const QString& section, const QJsonObject& members);
  // Forgets overrides and reloads the files.
  static void reload();

  // The couple service.
  [[nodiscard]] static QString coupleServiceScheme();
  // Production, lab and development, in that order.
  [[nodiscard]] static QStringList coupleServiceHosts();
  [[nodiscard]] static QString shortLinkDomain();
  [[nodiscard]] static QString uploadHost();
  [[nodiscard]] static QString clientId();
  [[nodiscard]] static QString clientSecret();
  [[nodiscard]] static QString appStoreURL();
};
