#include "Classes/settings/KRCacheSweeper.h"

#include "Classes/notes/KRDraftMedia.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/Sandbox.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>
#include <system_error>
#include <vector>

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

// Moves the entry into the trash folder, or removes it where it is when it cannot be moved.
void discard(const fs::path& entry, const fs::path& trash, int& serial) {
  std::error_code ec;
  if (!trash.empty()) {
    fs::rename(entry, trash / std::to_string(serial++), ec);
    if (!ec) return;
  }
  fs::remove_all(entry, ec);
}

void sweep(const fs::path& folder, const QSet<QString>& spared, const fs::path& trash, int& serial) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  for (const auto& entry : entries) {
    const QString name = cleaned(entry.path());
    if (!holdsSpared(name, spared)) {
      discard(entry.path(), trash, serial);
      continue;
    }
    if (spared.contains(name)) continue;
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) sweep(entry.path(), spared, trash, serial);
  }
}

}  // namespace

QStringList KRCacheSweeper::sweptFolders() {
  return {fnd::Sandbox::temporaryPath(), Tools::resourcePath(), KRDraftMedia::folder()};
}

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
  // A post on its way reads its files still.
  for (const QString& path : KRDraftMedia::sendingFiles()) files.insert(QDir::cleanPath(path));
  const auto drafts = KRDraftMedia::draftResourcesOfEveryStore();
  if (!drafts) {
    // A store that cannot say which files its drafts name keeps the whole media folder.
    const QDir media(KRDraftMedia::folder());
    for (const QString& name : media.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
      files.insert(QDir::cleanPath(media.filePath(name)));
    }
    return files;
  }
  for (const QString& text : *drafts) {
    if (const auto parsed = fnd::Json::parse(text.toUtf8())) collectLocalPaths(*parsed, files);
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
  // Entries leave the folder at once by a rename into a trash folder under Library; unlinking thousands of
  // files waits on the disk, so a background queue deletes the trash.
  std::error_code ec;
  fs::path trash = toPath(fnd::Sandbox::libraryPath()) / ".swept" / fnd::Random::uuidString().toStdString();
  if (!fs::create_directories(trash, ec) || ec) trash.clear();
  int serial = 0;
  sweep(toPath(QDir::cleanPath(folder)), spared, trash, serial);
  if (trash.empty()) return;
  // The whole trash goes, with whatever an earlier run left there when it quit first. One deletion at a time:
  // two walking the same tree stop at each other's missing entries and leave the rest behind.
  static const auto deletions = fnd::DispatchQueue::createSerial(QStringLiteral("korrin.cache.trash"));
  deletions->async([all = trash.parent_path()] {
    std::error_code ignored;
    fs::remove_all(all, ignored);
  });
}
