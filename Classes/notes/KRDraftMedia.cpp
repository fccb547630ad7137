/*
 * Keeps the files of drafts on disk while something still names them. pictureCopyPath() only works
 * out a name in the folder, and adopt() moves a recording there. Each Sending enters its draft row
 * and files in two shared books under one lock; the box queries read the rows, and
 * removeUnreferenced() spares the files, along with those named by stored drafts.
 */
#include "Classes/notes/KRDraftMedia.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRDraft.h"

#include "Platform/Foundation/DispatchQueue.h"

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

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace KRDraftMedia {

namespace {

// Posts on their way: their draft rows, and how many holders each of their files has. The last holder may let go
// on a background queue, or as the program ends, so the books are locked and never destroyed.
std::mutex& booksLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// A multiset lets two posts of the same row count separately, so the end of one does not free the
// row while the other travels.
std::multiset<qint64>& sendingRows() {
  static auto* rows = new std::multiset<qint64>;
  return *rows;
}
std::map<QString, int>& heldFiles() {
  static auto* files = new std::map<QString, int>;
  return *files;
}

// A resource may be held as text or as parsed JSON; both become text here so that one parser
// serves them. Other kinds give an empty text, which names no files.
QString resourceText(const QJsonValue& resource) {
  if (resource.isString()) return resource.toString();
  if (resource.isArray()) return QString::fromUtf8(QJsonDocument(resource.toArray()).toJson());
  if (resource.isObject()) return QString::fromUtf8(QJsonDocument(resource.toObject()).toJson());
  return {};
}

// Number 12 and text "12" give the same key. Text such as "12a" gives none, and a post with such
// an id is left out of the row book, though its files are still held.
std::optional<qint64> rowId(const QJsonValue& id) {
  if (id.isDouble()) return qint64(id.toDouble());
  if (id.isString()) {
    bool ok = false;
    const qint64 n = id.toString().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

}  // namespace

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
      // Reading 1 MiB at a time keeps a large picture from being in memory whole. A result of zero
      // or less ends the loop, so a failed read leaves the digest of the bytes read so far.
      const long long read = representation->getBytes(buffer.data(), offset, kChunk, nullptr);
      if (read <= 0) break;
      hash.addData(QByteArrayView(buffer.constData(), read));
      offset += read;
    }
  }
  // An unreadable picture still gets a name of its own: its URL tells it apart.
  hash.addData(asset.assetURL().absoluteString().toUtf8());
  // The URL enters the digest of readable pictures too: equal bytes under two URLs give two names,
  // while an unchanged asset gets the same name each time.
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
  // Text that does not parse gives a document that is neither array nor object, so the list stays
  // empty. Entries without a "localPath" are passed over.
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

QStringList pathsOfResources(const QJsonValue& resource) { return pathsOfDraftResource(resourceText(resource)); }

std::optional<QStringList> draftResourcesOfEveryStore() {
  auto texts = KRStoreEngine::draftResourcesOfOtherStores();
  if (!texts) return std::nullopt;
  if (const auto engine = KRStoreEngine::shareInstance()) {
    bool failed = false;
    const auto rows = engine->selectModel<KRDraft>({}, &failed);
    // A failed query must not look like a store without drafts: the empty optional makes
    // removeUnreferenced() delete nothing.
    if (failed) return std::nullopt;
    if (rows) {
      for (const auto& row : *rows) *texts << resourceText(row->resource());
    }
  }
  return texts;
}

void removeUnreferenced(const QStringList& paths) {
  const QString root = QFileInfo(folder()).canonicalFilePath();
  std::set<QString> kept;
  const auto drafts = draftResourcesOfEveryStore();
  // A store that cannot say which files its drafts name keeps them all.
  if (!drafts) return;
  for (const auto& text : *drafts) {
    // Kept paths are compared as text, so callers must pass paths spelled just as the drafts store
    // them.
    for (const auto& p : pathsOfDraftResource(text)) kept.insert(p);
  }
  for (const auto& path : sendingFiles()) kept.insert(path);
  for (const auto& path : paths) {
    const QFileInfo info(path);
    // Only our own files: never one outside the folder, whatever a row says.
    if (info.canonicalPath() != root || kept.count(path) != 0) continue;
    fnd::FileManager::removeItem(path);
  }
}

Sending::Sending(QJsonValue draftId, QStringList paths) : draftId_(std::move(draftId)), paths_(std::move(paths)) {
  const std::lock_guard books(booksLock());
  if (const auto id = rowId(draftId_)) sendingRows().insert(*id);
  // A path listed twice is counted twice here and released twice in the destructor, so the count
  // still balances.
  for (const auto& path : paths_) ++heldFiles()[path];
}

void Sending::end(bool posted) {
  // Only the first call counts; a second one could otherwise take away the entry of another post
  // of the same row.
  if (!travelling_) return;
  travelling_ = false;
  posted_ = posted;
  const std::lock_guard books(booksLock());
  if (const auto id = rowId(draftId_)) {
    const auto found = sendingRows().find(*id);
    // Erasing by iterator removes one entry; erasing by value would remove those of every post of
    // this row.
    if (found != sendingRows().end()) sendingRows().erase(found);
  }
}

Sending::~Sending() {
  {
    // The inner block releases the lock before the removal is queued, because removeUnreferenced()
    // takes the same non-recursive mutex through sendingFiles().
    const std::lock_guard books(booksLock());
    // An object destroyed without end() still frees its row here. Its posted_ is then false, so
    // its files stay on disk.
    if (travelling_) {
      if (const auto id = rowId(draftId_)) {
        const auto found = sendingRows().find(*id);
        if (found != sendingRows().end()) sendingRows().erase(found);
      }
    }
    auto& held = heldFiles();
    for (const auto& path : paths_) {
      const auto found = held.find(path);
      if (found != held.end() && --found->second <= 0) held.erase(found);
    }
  }
  // The store is read on the main thread; the last holder may be a cache copy on a background queue.
  if (posted_) fnd::DispatchQueue::mainQueue()->async([paths = paths_] { removeUnreferenced(paths); });
}

bool isSending(const QJsonValue& draftId) {
  const std::lock_guard books(booksLock());
  const auto id = rowId(draftId);
  return id && sendingRows().count(*id) != 0;
}

QStringList sendingFiles() {
  const std::lock_guard books(booksLock());
  QStringList out;
  for (const auto& [path, holders] : heldFiles()) {
    if (holders > 0) out << path;
  }
  return out;
}

bool isMarkedSending(const KRDraft& row) {
  const QJsonValue mark = row.sending();
  // The mark may be a number or a boolean; a missing one, or one of another kind, counts as not
  // marked.
  return (mark.isDouble() && mark.toDouble() != 0) || (mark.isBool() && mark.toBool());
}

namespace {
// The draft rows, newest first, that the test keeps.
template <typename Keep>
std::vector<std::shared_ptr<KRDraft>> draftsWhere(Keep keep) {
  std::vector<std::shared_ptr<KRDraft>> out;
  const auto engine = KRStoreEngine::shareInstance();
  // A missing store and a failed query both give an empty list, so callers cannot tell them from a
  // box without drafts.
  if (!engine) return out;
  if (const auto rows = engine->selectModel<KRDraft>(KRStoreCatalogue::draftsNewestFirst())) {
    for (const auto& row : *rows) {
      if (keep(*row)) out.push_back(row);
    }
  }
  return out;
}
}  // namespace

std::vector<std::shared_ptr<KRDraft>> boxDrafts() {
  return draftsWhere([](const KRDraft& row) { return !isSending(row.id()) && !isMarkedSending(row); });
}

std::vector<std::shared_ptr<KRDraft>> leftOnTheirWay() {
  return draftsWhere([](const KRDraft& row) { return isMarkedSending(row) && !isSending(row.id()); });
}

}  // namespace KRDraftMedia
