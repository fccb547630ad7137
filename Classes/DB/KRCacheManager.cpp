#include "Classes/DB/KRCacheManager.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

QString idText(const QJsonValue& id) {
  if (id.isString()) {
    return id.toString();
  }
  if (id.isDouble()) {
    const double d = id.toDouble();
    return d == static_cast<double>(id.toInteger()) ? QString::number(id.toInteger()) : QString::number(d, 'g', 17);
  }
  return QStringLiteral("(null)");
}

// The couple's data: owner-only.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
  return fnd::FileManager::writeAtomically(path, bytes, fnd::FileManager::Protection::OwnerOnly);
}

}  // namespace

std::shared_ptr<KRCacheManager> KRCacheManager::shareManager() {
  static const auto manager = std::make_shared<KRCacheManager>();
  return manager;
}

QString KRCacheManager::cacheDirectory() const {
  const QString path = fnd::Sandbox::documentsPath() + QStringLiteral("/cache");
  if (!QFileInfo::exists(path)) {
    QDir().mkdir(path);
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
  const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex();
  return cacheDirectory() + QLatin1Char('/') + QString::fromLatin1(digest);
}

bool KRCacheManager::writeToCache(const QJsonArray& array, int type, const QJsonObject& info) const {
  const QString path = cachePathWithType(type, info);
  if (path.isEmpty()) {
    return false;
  }
  if (array.isEmpty()) {
    QFile::remove(path);
    return false;
  }
  return writeAtomically(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool KRCacheManager::writeToCache(const QString& text, int type, const QJsonObject& info) const {
  if (text.isNull()) {
    return false;
  }
  const QString path = cachePathWithType(type, info);
  if (path.isEmpty()) {
    return false;
  }
  return writeAtomically(path, text.toUtf8());
}

std::optional<QJsonArray> KRCacheManager::readFromCacheWithType(int type, const QJsonObject& info) const {
  const QString path = cachePathWithType(type, info);
  if (path.isEmpty()) {
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) {
    return std::nullopt;
  }
  return doc.array();
}

void KRCacheManager::clearDisk() const {
  const QString path = fnd::Sandbox::documentsPath() + QStringLiteral("/cache");
  QDir dir(path);
  if (!dir.exists()) {
    return;
  }
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (entry.isDir() && !entry.isSymLink()) {
      QDir(entry.absoluteFilePath()).removeRecursively();
    } else {
      QFile::remove(entry.absoluteFilePath());
    }
  }
}
