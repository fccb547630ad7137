#include "Classes/settings/KRCacheSweeper.h"

#include "Classes/DB/KRDraft.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/shell/Tools.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Sandbox.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

fs::path toPath(const QString& text) { return fs::path(text.toStdString()); }

QString cleaned(const fs::path& path) {
  return QDir::cleanPath(QString::fromStdString(path.lexically_normal().string()));
}

// Whether the entry must stay, or holds something that must (then only its other contents go).
bool holdsSpared(const QString& entry, const QSet<QString>& spared) {
  const QString prefix = entry + QLatin1Char('/');
  for (const QString& path : spared) {
    if (path == entry || path.startsWith(prefix)) return true;
  }
  return false;
}

void sweep(const fs::path& folder, const QSet<QString>& spared) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const auto& entry : it) {
    const QString name = cleaned(entry.path());
    if (!holdsSpared(name, spared)) {
      fs::remove_all(entry.path(), ec);
      continue;
    }
    if (spared.contains(name)) continue;
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) sweep(entry.path(), spared);
  }
}

}  // namespace

QStringList KRCacheSweeper::sweptFolders() { return {fnd::Sandbox::temporaryPath(), Tools::resourcePath()}; }

void KRCacheSweeper::collectLocalPaths(const QJsonValue& value, QSet<QString>& into) {
  if (value.isArray()) {
    for (const QJsonValue& item : value.toArray()) collectLocalPaths(item, into);
    return;
  }
  if (!value.isObject()) return;
  const QJsonObject object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == QLatin1String("localPath") && it.value().isString() && !it.value().toString().isEmpty()) {
      const QString path = it.value().toString();
      into.insert(QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir(fnd::Sandbox::root()).filePath(path)));
    } else {
      collectLocalPaths(it.value(), into);
    }
  }
}

QSet<QString> KRCacheSweeper::draftFiles() {
  QSet<QString> files;
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine) return files;
  const auto drafts = engine->selectModel<KRDraft>();
  if (!drafts) return files;
  for (const auto& draft : *drafts) {
    const QJsonValue resource = draft->resource();
    if (resource.isString()) {
      if (const auto parsed = fnd::Json::parse(resource.toString().toUtf8())) collectLocalPaths(*parsed, files);
    } else {
      collectLocalPaths(resource, files);
    }
  }
  return files;
}

qint64 KRCacheSweeper::sizeOfFolders(const QStringList& folders) {
  qint64 total = 0;
  for (const QString& folder : folders) {
    std::error_code ec;
    fs::recursive_directory_iterator it(toPath(folder), fs::directory_options::skip_permission_denied, ec);
    if (ec) continue;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
        const auto size = it->file_size(ec);
        if (!ec) total += qint64(size);
      }
    }
  }
  return total;
}

void KRCacheSweeper::emptyFolder(const QString& folder, const QSet<QString>& spared) {
  if (folder.isEmpty()) return;
  sweep(toPath(QDir::cleanPath(folder)), spared);
}
