#pragma once

#include "Platform/UI/Geometry/Point.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace fnd {
class DispatchQueue;
}

// What the community shows before the service answers and remembers between launches: the first page of each
// list as a file in Documents/cache (shared with the couple lists), the buds the user praised, the trees opened on
// this phone, and in memory the buds and scroll place of the last five trees.
//
// The praise and read-tree sets are guarded by one lock, held only for a look-up or a change in memory; each
// change queues a rewrite of its file on a serial queue, so files are written off the caller's thread and in the
// order the sets changed. The tree set belongs to the main thread.
class OMCacheManager final {
 public:
  enum OMCacheType : int {
    OMCacheTypeBanner = 1,
    OMCacheTypeGrove = 2,
    OMCacheTypeNewTree = 3,
    OMCacheTypeStrongTree = 4,
    OMCacheTypeTopTree = 5,
    OMCacheTypeMyTree = 6,
    OMCacheTypeMyBud = 7,
    OMCacheTypeFavoriteTree = 8,
    OMCacheTypeMyScore = 9,
    OMCacheTypeRecommendTree = 10,
    OMCacheTypeBudPraise = 11,
    OMCacheTypeReadTree = 12,
  };
  static constexpr int kMaxTreeEntries = 5;

  OMCacheManager();
  ~OMCacheManager();
  OMCacheManager(const OMCacheManager&) = delete;
  OMCacheManager& operator=(const OMCacheManager&) = delete;

  [[nodiscard]] static std::shared_ptr<OMCacheManager> shareManager();

  // The id of the community user signed in now (the praise file is per user); 0 when none. The user's owner
  // installs it; it is asked on the calling thread only.
  void setCurrentUserIdProvider(std::function<QJsonValue()> provider);
  // The id the provider gives; 0 without one. Cards tell own items from others' by it.
  [[nodiscard]] QJsonValue currentUserId() const;

  // --- list files ---
  [[nodiscard]] QString cacheDirectory() const;
  // Empty for a type without a file.
  [[nodiscard]] QString cachePathWithType(int type, const QJsonObject& info) const;
  // Replaces the file atomically; an empty array leaves no file and answers false.
  bool writeToCache(const QJsonArray& array, int type, const QJsonObject& info) const;
  [[nodiscard]] std::optional<QJsonArray> readFromCacheWithType(int type, const QJsonObject& info) const;
  bool removeCacheWithType(int type, const QJsonObject& info) const;
  // Every file of the cache directory; the sets in memory stay and rewrite their files on their next change.
  void clearDisk() const;
  // Drops the praise set, so that the next use loads the file of the user then signed in.
  void clearMemory();

  // --- praise and read-tree sets; ids compare by integer value, a nil or null id is ignored ---
  void writeToPraiseWithBudID(const QJsonValue& budId);
  void removePraiseWithBudID(const QJsonValue& budId);
  [[nodiscard]] bool isPraisedWithBudID(const QJsonValue& budId);
  void markAsReadWithTreeId(const QJsonValue& treeId);
  void removeReadWithTreeId(const QJsonValue& treeId);
  [[nodiscard]] bool isReadWithTreeId(const QJsonValue& treeId);
  // Waits until every file rewrite asked for so far is done.
  void waitForWrites();

  // --- the last trees visited (main thread) ---
  void addBudCache(const QJsonArray& buds, const QJsonValue& treeId, bool append);
  void addTreeCache(const QJsonObject& tree, ui::Point contentOffset);
  // {"tree_id", "buds", and once left "tree", "contentOffset"}; nothing for a tree without an entry.
  [[nodiscard]] std::optional<QJsonObject> getBudCacheWithTreeID(const QJsonValue& treeId) const;
  [[nodiscard]] int treeEntryCount() const { return int(treeSet_.size()); }

 private:
  struct IdSet {
    bool loaded = false;
    QJsonArray ids;
  };
  struct TreeEntry {
    QJsonValue treeId;
    QJsonArray buds;
    std::optional<QJsonObject> tree;
    QString contentOffset;
  };

  void update(bool praise, const QJsonValue& id, bool add);
  [[nodiscard]] bool lookup(bool praise, const QJsonValue& id);
  // Under setsMutex_; `info` names the file to load from.
  IdSet& loadedSet(bool praise, const QJsonObject& info);
  [[nodiscard]] QJsonObject fileInfo(bool praise) const;

  std::shared_ptr<fnd::DispatchQueue> writes_;
  std::mutex setsMutex_;
  mutable std::mutex providerMutex_;
  std::function<QJsonValue()> currentUserId_;
  IdSet budPraiseSet_;
  IdSet readTreeSet_;
  std::vector<TreeEntry> treeSet_;
};
