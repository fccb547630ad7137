/*
 * Merges the configuration layers into one cached JSON object on first use and answers lookups
 * from it. Changing the overrides or reloading only marks the cache stale; the next lookup reads
 * the files again. One mutex guards the cache and the overrides.
 */
#include "Classes/shell/helpers/KRAppConfiguration.h"

#include "Platform/Foundation/Sandbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kCoupleService = QStringLiteral("couple_service");

struct State {
  QMutex mutex;
  bool loaded = false;
  QJsonObject merged;
  // Kept apart from the merged result so that overrides survive a rebuild and can be laid over
  // freshly read files.
  QJsonObject overrides;
};

State& state() {
  static State s;
  return s;
}

// Merges one level deep: {"a":{"x":1,"y":2}} with {"a":{"y":3}} gives x 1 and y 3. An object
// nested inside a section is replaced whole.
void mergeInto(QJsonObject& target, const QJsonObject& source) {
  for (auto it = source.begin(); it != source.end(); ++it) {
    if (it.value().isObject() && target.value(it.key()).isObject()) {
      QJsonObject section = target.value(it.key()).toObject();
      const QJsonObject members = it.value().toObject();
      for (auto m = members.begin(); m != members.end(); ++m) {
        section.insert(m.key(), m.value());
      }
      // toObject() returned a copy, so the changed section has to be put back.
      target.insert(it.key(), section);
    } else {
      target.insert(it.key(), it.value());
    }
  }
}

QJsonObject readFile(const QString& path) {
  QFile file(path);
  // A file that cannot be opened counts as an empty layer without a message, while one that opens
  // but does not parse to an object is reported.
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    std::fprintf(stderr, "configuration file %s is not a JSON object; ignored\n", path.toLocal8Bit().constData());
    return {};
  }
  return doc.object();
}

// Caller holds the lock.
const QJsonObject& loaded() {
  // Must not lock the mutex itself: it is not recursive, and the callers already hold it.
  State& s = state();
  if (!s.loaded) {
    s.merged = readFile(fnd::Sandbox::resourcesPath() + QStringLiteral("/config/korrin.json"));
    if (const char* extra = std::getenv("KORRIN_CONFIG"); extra != nullptr && *extra != '\0') {
      mergeInto(s.merged, readFile(QString::fromLocal8Bit(extra)));
    }
    // Overrides go in last, so they win over both files.
    mergeInto(s.merged, s.overrides);
    s.loaded = true;
  }
  return s.merged;
}

}  // namespace

QJsonObject KRAppConfiguration::all() {
  QMutexLocker lock(&state().mutex);
  return loaded();
}

QJsonValue KRAppConfiguration::value(const QString& section, const QString& key) {
  QMutexLocker lock(&state().mutex);
  // A missing section becomes an empty object, so the result is undefined rather than an error.
  return loaded().value(section).toObject().value(key);
}

QString KRAppConfiguration::string(const QString& section, const QString& key) {
  // A value that is not a JSON string, such as the number 80, gives an empty text.
  return value(section, key).toString();
}

void KRAppConfiguration::overrideSection(const QString& section, const QJsonObject& members) {
  QMutexLocker lock(&state().mutex);
  mergeInto(state().overrides, QJsonObject{{section, members}});
  state().loaded = false;
}

void KRAppConfiguration::reload() {
  QMutexLocker lock(&state().mutex);
  state().overrides = {};
  state().loaded = false;
}

QString KRAppConfiguration::coupleServiceScheme() {
  const QString scheme = string(kCoupleService, QStringLiteral("scheme"));
  return scheme.isEmpty() ? QStringLiteral("http") : scheme;
}

QStringList KRAppConfiguration::coupleServiceHosts() {
  QStringList hosts;
  for (const auto& host : value(kCoupleService, QStringLiteral("hosts")).toArray()) {
    // An entry that is not a string is added as an empty text, so the hosts after it keep their
    // positions.
    hosts.append(host.toString());
  }
  return hosts;
}

QString KRAppConfiguration::shortLinkDomain() { return string(kCoupleService, QStringLiteral("short_link_domain")); }
QString KRAppConfiguration::uploadHost() { return string(kCoupleService, QStringLiteral("upload_host")); }
QString KRAppConfiguration::clientId() { return string(kCoupleService, QStringLiteral("client_id")); }
QString KRAppConfiguration::clientSecret() { return string(kCoupleService, QStringLiteral("client_secret")); }
QString KRAppConfiguration::appStoreURL() { return string(kCoupleService, QStringLiteral("app_store_url")); }
