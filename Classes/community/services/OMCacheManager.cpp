/*
 * Keeps community lists as files and three collections in memory. A list file is addressed by a
 * type and, for some types, an id; both become a hashed file name. Praised buds and read trees are
 * id arrays loaded from such files on first use, searched in memory and rewritten on a serial
 * queue. update and lookup ask the provider for the user before taking setsMutex_, and that order
 * must stay. Recently visited trees live in a small vector that is not written to disk and takes
 * no lock.
 */
#include "Classes/community/services/OMCacheManager.h"

#include "Classes/DB/KRCacheManager.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/ModelObject.h"

#include <algorithm>

namespace {

bool isMissing(const QJsonValue& id) { return id.isUndefined() || id.isNull(); }

bool sameId(const QJsonValue& a, const QJsonValue& b) { return fnd::integerValueOf(a) == fnd::integerValueOf(b); }

// Gives the text that goes into a file name: 42 and "42" both give 42, so they share a file, and a
// missing id gives (null).
QString idText(const QJsonValue& id) {
  if (id.isString()) {
    return id.toString();
  }
  if (id.isDouble()) {
    // toInteger gives 0 for a fraction, so 1.5 fails the comparison and is written with up to 17
    // significant digits, enough to keep different doubles apart.
    const double d = id.toDouble();
    return d == static_cast<double>(id.toInteger()) ? QString::number(id.toInteger()) : QString::number(d, 'g', 17);
  }
  return QStringLiteral("(null)");
}

// A pattern with %1 gives one file per id; one without it gives a single file for the type. These
// names decide the hashed paths, so changing one cuts off files already written.
const char* nameFormat(int type) {
  switch (type) {
    case OMCacheManager::OMCacheTypeBanner:
      return "bannerCache";
    case OMCacheManager::OMCacheTypeGrove:
      return "groveCache";
    case OMCacheManager::OMCacheTypeNewTree:
      return "treeCache%1";
    case OMCacheManager::OMCacheTypeStrongTree:
      return "strongtreeCache%1";
    case OMCacheManager::OMCacheTypeTopTree:
      return "toptreeCache%1";
    case OMCacheManager::OMCacheTypeMyTree:
      return "mytreeCache%1";
    case OMCacheManager::OMCacheTypeMyBud:
      return "mybudCache%1";
    case OMCacheManager::OMCacheTypeFavoriteTree:
      return "favoritetreeCache%1";
    case OMCacheManager::OMCacheTypeMyScore:
      return "myscoreCache%1";
    case OMCacheManager::OMCacheTypeRecommendTree:
      return "mainPageRecommendTreeCache%1";
    case OMCacheManager::OMCacheTypeBudPraise:
      return "budPraiseCache%1";
    case OMCacheManager::OMCacheTypeReadTree:
      return "treebudCache";
    default:
      return nullptr;
  }
}

}  // namespace

OMCacheManager::OMCacheManager() : writes_(fnd::DispatchQueue::createSerial(QStringLiteral("korrin.omela.cache"))) {}

// Rewrites still queued finish before the manager goes.
OMCacheManager::~OMCacheManager() {
  // The queue is serial, so an empty block run with sync returns only after the earlier writes.
  writes_->sync([] {});
}

std::shared_ptr<OMCacheManager> OMCacheManager::shareManager() {
  static const auto manager = std::make_shared<OMCacheManager>();
  return manager;
}

void OMCacheManager::setCurrentUserIdProvider(std::function<QJsonValue()> provider) {
  const std::lock_guard<std::mutex> lock(providerMutex_);
  currentUserId_ = std::move(provider);
}

QString OMCacheManager::cacheDirectory() const { return KRCacheManager::shareManager()->cacheDirectory(); }

QString OMCacheManager::cachePathWithType(int type, const QJsonObject& info) const {
  const char* format = nameFormat(type);
  if (format == nullptr) {
    return {};
  }
  QString name = QString::fromLatin1(format);
  if (name.contains(QLatin1StringView("%1"))) {
    name = name.arg(idText(info.value(QLatin1StringView("id"))));
  }
  // Hashing gives a fixed-length hex name, so characters in an id such as a slash cannot alter the
  // path.
  return cacheDirectory() + QLatin1Char('/') + fnd::Crypto::md5Hex(name.toUtf8());
}

bool OMCacheManager::writeToCache(const QJsonArray& array, int type, const QJsonObject& info) const {
  const QString path = cachePathWithType(type, info);
  return !path.isEmpty() && KRCacheManager::writeArrayAtPath(path, array);
}

std::optional<QJsonArray> OMCacheManager::readFromCacheWithType(int type, const QJsonObject& info) const {
  const QString path = cachePathWithType(type, info);
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return KRCacheManager::readArrayAtPath(path);
}

bool OMCacheManager::removeCacheWithType(int type, const QJsonObject& info) const {
  const QString path = cachePathWithType(type, info);
  return !path.isEmpty() && fnd::FileManager::fileExists(path) && fnd::FileManager::removeItem(path);
}

void OMCacheManager::clearDisk() const { KRCacheManager::shareManager()->clearDisk(); }

void OMCacheManager::clearMemory() {
  const std::lock_guard<std::mutex> lock(setsMutex_);
  // The queued writes carry their own path and ids, so this reset does not affect them. The
  // read-tree set stays, as its file name does not depend on the user.
  budPraiseSet_ = IdSet();
}

QJsonValue OMCacheManager::currentUserId() const {
  QJsonValue id(0);
  {
    // The provider runs with this mutex held, so it must not call currentUserId or
    // setCurrentUserIdProvider, which would lock it again.
    const std::lock_guard<std::mutex> lock(providerMutex_);
    if (currentUserId_) {
      id = currentUserId_();
    }
  }
  return isMissing(id) ? QJsonValue(0) : id;
}

OMCacheManager::IdSet& OMCacheManager::loadedSet(bool praise, const QJsonObject& info) {
  IdSet& set = praise ? budPraiseSet_ : readTreeSet_;
  if (!set.loaded) {
    // Marked before the read, so a missing file counts as an empty set and is not looked for on
    // each use.
    set.loaded = true;
    set.ids = readFromCacheWithType(praise ? OMCacheTypeBudPraise : OMCacheTypeReadTree, info).value_or(QJsonArray());
  }
  return set;
}

QJsonObject OMCacheManager::fileInfo(bool praise) const {
  return praise ? QJsonObject{{QStringLiteral("id"), currentUserId()}} : QJsonObject();
}

void OMCacheManager::update(bool praise, const QJsonValue& id, bool add) {
  if (isMissing(id)) {
    return;
  }
  // The user is asked before the sets' lock: its owner may clear the praise set under its own lock.
  const QJsonObject info = fileInfo(praise);
  const QString path = cachePathWithType(praise ? OMCacheTypeBudPraise : OMCacheTypeReadTree, info);
  const std::lock_guard<std::mutex> lock(setsMutex_);
  IdSet& set = loadedSet(praise, info);
  qsizetype found = -1;
  for (qsizetype i = 0; i < set.ids.size(); ++i) {
    if (sameId(set.ids.at(i), id)) {
      found = i;
      break;
    }
  }
  // With ids [5, 9], adding 5 returns without a write, while removing 5 leaves [9] and queues one.
  if (add) {
    if (found >= 0) {
      return;
    }
    set.ids.append(id);
  } else if (found >= 0) {
    set.ids.removeAt(found);
  }
  // Queued while the lock is held, so the files are written in the order the sets changed.
  writes_->async([path, ids = set.ids] { KRCacheManager::writeArrayAtPath(path, ids); });
}

bool OMCacheManager::lookup(bool praise, const QJsonValue& id) {
  if (isMissing(id)) {
    return false;
  }
  const auto contains = [&id](const IdSet& set) {
    return std::any_of(set.ids.begin(), set.ids.end(), [&id](const QJsonValue& v) { return sameId(v, id); });
  };
  {
    // A loaded set needs no file name, so the user is asked only before a load.
    const std::lock_guard<std::mutex> lock(setsMutex_);
    const IdSet& set = praise ? budPraiseSet_ : readTreeSet_;
    if (set.loaded) {
      return contains(set);
    }
  }
  // The lock is free while the user is asked. Another thread may load the set meanwhile; loadedSet
  // checks the flag again and then keeps that set.
  const QJsonObject info = fileInfo(praise);
  const std::lock_guard<std::mutex> lock(setsMutex_);
  return contains(loadedSet(praise, info));
}

void OMCacheManager::writeToPraiseWithBudID(const QJsonValue& budId) { update(true, budId, true); }
void OMCacheManager::removePraiseWithBudID(const QJsonValue& budId) { update(true, budId, false); }
bool OMCacheManager::isPraisedWithBudID(const QJsonValue& budId) { return lookup(true, budId); }
void OMCacheManager::markAsReadWithTreeId(const QJsonValue& treeId) { update(false, treeId, true); }
void OMCacheManager::removeReadWithTreeId(const QJsonValue& treeId) { update(false, treeId, false); }
bool OMCacheManager::isReadWithTreeId(const QJsonValue& treeId) { return lookup(false, treeId); }

void OMCacheManager::waitForWrites() {
  writes_->sync([] {});
}

void OMCacheManager::addBudCache(const QJsonArray& buds, const QJsonValue& treeId, bool append) {
  auto it = std::find_if(treeSet_.begin(), treeSet_.end(),
                         [&treeId](const TreeEntry& e) { return sameId(e.treeId, treeId); });
  if (it == treeSet_.end()) {
    // With trees 1 to 5 stored, a sixth drops tree 1, even if it was updated last, since updates
    // do not move an entry.
    if (int(treeSet_.size()) >= kMaxTreeEntries) {
      // No order of use is kept: the oldest entry goes.
      treeSet_.erase(treeSet_.begin());
    }
    treeSet_.push_back(TreeEntry{treeId, {}, std::nullopt, {}});
    // push_back can move the storage, so the iterator is taken afresh.
    it = std::prev(treeSet_.end());
  }
  if (append) {
    for (const QJsonValue& bud : buds) {
      it->buds.append(bud);
    }
  } else {
    it->buds = buds;
  }
}

// Fills in an entry that addBudCache made earlier; for a tree without one it does nothing, so the
// buds have to be added first.
void OMCacheManager::addTreeCache(const QJsonObject& tree, ui::Point contentOffset) {
  const QJsonValue id = tree.value(QLatin1StringView("id"));
  if (isMissing(id)) {
    return;
  }
  for (TreeEntry& e : treeSet_) {
    if (sameId(e.treeId, id)) {
      e.tree = tree;
      e.contentOffset = QStringLiteral("{%1, %2}").arg(contentOffset.x).arg(contentOffset.y);
      return;
    }
  }
}

std::optional<QJsonObject> OMCacheManager::getBudCacheWithTreeID(const QJsonValue& treeId) const {
  for (const TreeEntry& e : treeSet_) {
    if (sameId(e.treeId, treeId)) {
      QJsonObject entry{{QStringLiteral("tree_id"), e.treeId}, {QStringLiteral("buds"), e.buds}};
      // addTreeCache sets the tree and the offset together, so this one test covers both.
      if (e.tree) {
        entry.insert(QStringLiteral("tree"), *e.tree);
        entry.insert(QStringLiteral("contentOffset"), e.contentOffset);
      }
      return entry;
    }
  }
  return std::nullopt;
}
