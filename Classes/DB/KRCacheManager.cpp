/*
 * Keeps JSON lists on disk, each in a file named by the MD5 of a kind prefix plus the id in the
 * caller's info object. Both typed writers and the typed reader get their path from
 * cachePathWithType, so they meet at the same file and give up when the path is empty. The text
 * writer does not parse what it stores, so text that is no JSON array is written but reads back as
 * nothing.
 */
#include "Classes/DB/KRCacheManager.h"

#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"

#include <QJsonDocument>

namespace {

QString idText(const QJsonValue& id) {
  if (id.isString()) {
    return id.toString();
  }
  if (id.isDouble()) {
    const double d = id.toDouble();
    // toInteger answers 0 for a fraction such as 1.5, so the comparison fails and 17 digits keep
    // close values apart. A whole 42 prints as "42" and names the same file as the string "42".
    return d == static_cast<double>(id.toInteger()) ? QString::number(id.toInteger()) : QString::number(d, 'g', 17);
  }
  // A missing or null id still gets a file, shared by all such calls of one kind.
  return QStringLiteral("(null)");
}

// The couple's data: the files are owner-only.
QString cachePath() { return fnd::Sandbox::documentsPath() + QStringLiteral("/cache"); }

}  // namespace

std::shared_ptr<KRCacheManager> KRCacheManager::shareManager() {
  static const auto manager = std::make_shared<KRCacheManager>();
  return manager;
}

QString KRCacheManager::cacheDirectory() const {
  const QString path = cachePath();
  if (!fnd::FileManager::fileExists(path)) {
    fnd::FileManager::createDirectory(path, false);
  }
  return path;
}

QString KRCacheManager::cachePathWithType(int type, const QJsonObject& info) const {
  QString name;
  if (type == KRCacheTypeFeed) {
    name = QStringLiteral("feedCache%1").arg(idText(info.value(QStringLiteral("id"))));
  } else if (type == KRCacheTypeDating) {
    name = QStringLiteral("datingCache%1").arg(idText(info.value(QStringLiteral("id"))));
  } else {
    return {};
  }
  // Hashing gives a fixed-length hex name, so a slash in an id cannot change the directory.
  return cacheDirectory() + QLatin1Char('/') + fnd::Crypto::md5Hex(name.toUtf8());
}

bool KRCacheManager::writeToCache(const QJsonArray& array, int type, const QJsonObject& info) const {
  const QString path = cachePathWithType(type, info);
  return !path.isEmpty() && writeArrayAtPath(path, array);
}

bool KRCacheManager::writeArrayAtPath(const QString& path, const QJsonArray& array) {
  if (array.isEmpty()) {
    fnd::FileManager::removeItem(path);
    return false;
  }
  return fnd::FileManager::writeAtomically(path, QJsonDocument(array).toJson(QJsonDocument::Compact),
                                           fnd::FileManager::Protection::OwnerOnly);
}

bool KRCacheManager::writeToCache(const QString& text, int type, const QJsonObject& info) const {
  // Only null stops here; an empty text that is not null goes on to be written.
  if (text.isNull()) {
    return false;
  }
  const QString path = cachePathWithType(type, info);
  if (path.isEmpty()) {
    return false;
  }
  return fnd::FileManager::writeAtomically(path, text.toUtf8(), fnd::FileManager::Protection::OwnerOnly);
}

std::optional<QJsonArray> KRCacheManager::readFromCacheWithType(int type, const QJsonObject& info) const {
  const QString path = cachePathWithType(type, info);
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return readArrayAtPath(path);
}

std::optional<QJsonArray> KRCacheManager::readArrayAtPath(const QString& path) {
  const std::optional<QByteArray> bytes = fnd::FileManager::contentsAtPath(path);
  if (!bytes) {
    return std::nullopt;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
  // An object such as {"a":1} parses without error, hence the second test; "[]" gives an empty
  // array, not nullopt.
  if (error.error != QJsonParseError::NoError || !doc.isArray()) {
    return std::nullopt;
  }
  return doc.array();
}

void KRCacheManager::clearDisk() const {
  // Taken from cachePath, not cacheDirectory, so that clearing does not create a missing
  // directory.
  const QString path = cachePath();
  const std::optional<QStringList> entries = fnd::FileManager::contentsOfDirectory(path);
  if (!entries) {
    return;
  }
  for (const QString& name : *entries) {
    fnd::FileManager::removeItem(path + QLatin1Char('/') + name);
  }
}
