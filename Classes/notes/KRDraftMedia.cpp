#include "Classes/notes/KRDraftMedia.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRDraft.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Photos/AssetRepresentation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace KRDraftMedia {

QString folder() {
  const QString path = QDir(fnd::Sandbox::documentsPath()).filePath(QStringLiteral("draftmedia"));
  fnd::FileManager::createDirectory(path, true);
  return path;
}

QString pictureCopyPath(const ui::Asset& asset, bool hd) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (const auto representation = asset.defaultRepresentation()) {
    constexpr long long kChunk = 1 << 20;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    long long offset = 0;
    for (;;) {
      const long long read = representation->getBytes(buffer.data(), offset, kChunk, nullptr);
      if (read <= 0) break;
      hash.addData(QByteArrayView(buffer.constData(), read));
      offset += read;
    }
  }
  // An unreadable picture still gets a name of its own: its URL tells it apart.
  hash.addData(asset.assetURL().absoluteString().toUtf8());
  const QString name = (hd ? QStringLiteral("HD") : QString()) + QString::fromLatin1(hash.result().toHex()) +
                       QStringLiteral(".jpg");
  return QDir(folder()).filePath(name);
}

QString adopt(const QString& path, const QString& extension) {
  const QString target = QDir(folder()).filePath(fnd::Random::uuidString() + u'.' + extension);
  return fnd::FileManager::moveItem(path, target) ? target : path;
}

QStringList pathsOfDraftResource(const QString& resourceText) {
  QStringList out;
  const auto doc = QJsonDocument::fromJson(resourceText.toUtf8());
  const auto collect = [&out](const QJsonObject& o) {
    const QString local = o.value(QStringLiteral("localPath")).toString();
    if (!local.isEmpty()) out << local;
  };
  if (doc.isArray()) {
    for (const auto& v : doc.array()) collect(v.toObject());
  } else if (doc.isObject()) {
    collect(doc.object());
  }
  return out;
}

void removeUnreferenced(const QStringList& paths) {
  const QString root = QFileInfo(folder()).canonicalFilePath();
  std::set<QString> kept;
  if (const auto engine = KRStoreEngine::shareInstance()) {
    if (const auto rows = engine->selectModel<KRDraft>()) {
      for (const auto& row : *rows) {
        const QJsonValue r = row->resource();
        const QString text = r.isString() ? r.toString() : QString::fromUtf8(QJsonDocument(r.toArray()).toJson());
        for (const auto& p : pathsOfDraftResource(text)) kept.insert(p);
      }
    }
  }
  for (const auto& path : paths) {
    const QFileInfo info(path);
    // Only our own files: never one outside the folder, whatever a row says.
    if (info.canonicalPath() != root || kept.count(path) != 0) continue;
    fnd::FileManager::removeItem(path);
  }
}

}  // namespace KRDraftMedia
