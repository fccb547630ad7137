/*
 * Delivers posted notifications to registered blocks, either on the posting thread or through an
 * observer's queue. The centre's mutex guards the list of entries, while a mutex in each entry
 * guards the running of its block. Posting copies the matching entries under the first lock and
 * calls them after releasing it, so blocks may post, add or remove. Removal takes entries off the
 * list and then marks them removed under their own lock, which stops calls still on their way.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include "Platform/Foundation/DispatchQueue.h"

#include <algorithm>

namespace fnd {

// Shared between the list, posts in progress and queued calls, so an entry can outlive its
// removal; `removed`, guarded by callMutex, then keeps the block from running.
struct NotificationCenter::Entry {
  ObserverId id = 0;
  QString name;
  // Kept apart from the weak pointer, because an expired object would otherwise look like "no
  // filter" and the observer would start to receive every sender's posts.
  bool filtersObject = false;
  std::weak_ptr<void> object;
  bool hasOwner = false;
  std::weak_ptr<const void> owner;
  const void* ownerKey = nullptr;
  Block block;
  std::shared_ptr<DispatchQueue> queue;

  // Held while the block runs; recursive so that a block may remove itself or post again.
  std::recursive_mutex callMutex;
  bool removed = false;

  [[nodiscard]] bool matches(const Notification& n) const {
    if (!name.isEmpty() && name != n.name()) {
      return false;
    }
    // The null test matters once the filtered object is gone: lock() then gives null, which would
    // equal the sender of a post without an object.
    return !filtersObject || (object.lock() == n.object() && n.object() != nullptr);
  }

  void invoke(const Notification& n) {
    std::lock_guard lock(callMutex);
    if (removed) {
      return;
    }
    // Declared outside the `if` so that the owner stays alive until the block has returned.
    std::shared_ptr<const void> alive;
    if (hasOwner) {
      alive = owner.lock();
      if (!alive) {
        return;
      }
    }
    block(n);
  }
};

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: shared clients held by other statics stop observing from their destructors at exit, in an
  // order no translation unit controls.
  static auto* center = new NotificationCenter;
  return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QString& name, Block block,
                                                               const std::shared_ptr<void>& object,
                                                               std::shared_ptr<DispatchQueue> queue) {
  return add({}, nullptr, name, std::move(block), object, std::move(queue));
}

NotificationCenter::ObserverId NotificationCenter::add(std::weak_ptr<const void> owner, const void* ownerKey,
                                                       const QString& name, Block block,
                                                       const std::shared_ptr<void>& object,
                                                       std::shared_ptr<DispatchQueue> queue) {
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  // An empty `object` means any sender.
  entry->filtersObject = object != nullptr;
  entry->object = object;
  entry->hasOwner = ownerKey != nullptr;
  entry->owner = std::move(owner);
  entry->ownerKey = ownerKey;
  entry->block = std::move(block);
  entry->queue = std::move(queue);
  std::vector<std::shared_ptr<Entry>> orphans;
  ObserverId id = 0;
  {
    std::lock_guard lock(mutex_);
    // Observers whose owner is gone can never be called again; drop them here so the list does not grow.
    const auto split = std::stable_partition(entries_.begin(), entries_.end(),
                                             [](const auto& e) { return !e->hasOwner || !e->owner.expired(); });
    orphans.assign(split, entries_.end());
    entries_.erase(split, entries_.end());
    // The id is read before the entry is moved into the list, where another thread may remove it
    // as soon as the lock is released.
    id = entry->id = nextId_++;
    entries_.push_back(std::move(entry));
  }
  retire(std::move(orphans));
  return id;
}

// Waits for a call running on another thread, so the block neither runs nor starts there after
// this returns. The caller must not hold a lock that the block needs, or both wait forever.
void NotificationCenter::retire(std::vector<std::shared_ptr<Entry>> entries) {
  // Outside the centre's lock: waiting for a running call must not block posts that the call itself makes.
  for (const auto& entry : entries) {
    std::lock_guard lock(entry->callMutex);
    entry->removed = true;
  }
}

void NotificationCenter::removeObserver(ObserverId id) {
  std::vector<std::shared_ptr<Entry>> gone;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
    if (it != entries_.end()) {
      gone.push_back(*it);
      entries_.erase(it);
    }
  }
  retire(std::move(gone));
}

void NotificationCenter::removeObserver(const void* owner, const QString& name) {
  // Observers added without an owner carry a null ownerKey, so a null argument would match all of
  // them.
  if (owner == nullptr) {
    return;
  }
  std::vector<std::shared_ptr<Entry>> gone;
  {
    std::lock_guard lock(mutex_);
    // The owner is matched by address, which still works from its destructor, when the weak
    // pointer has expired. An empty name selects all its entries.
    const auto split = std::stable_partition(entries_.begin(), entries_.end(), [&](const auto& e) {
      return !(e->ownerKey == owner && (name.isEmpty() || e->name == name));
    });
    gone.assign(split, entries_.end());
    entries_.erase(split, entries_.end());
  }
  retire(std::move(gone));
}

void NotificationCenter::removeAllObservers() {
  std::vector<std::shared_ptr<Entry>> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(entries_);
  }
  retire(std::move(gone));
}

// Includes observers whose owner is gone until the next add() drops them.
std::size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Entry>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry->matches(notification)) {
        targets.push_back(entry);
      }
    }
  }
  // Runs in registration order over the copied list; an observer added by one of these blocks does
  // not get this notification.
  for (const auto& entry : targets) {
    if (entry->queue && !entry->queue->isCurrent()) {
      // The task holds its own copies of the entry and the notification, as the poster does not
      // wait and its notification may be gone by then.
      entry->queue->async([entry, notification] { entry->invoke(notification); });
    } else {
      entry->invoke(notification);
    }
  }
}

void NotificationCenter::postNotificationName(const QString& name, const std::shared_ptr<void>& object,
                                              const QVariantMap& userInfo) {
  post(Notification(name, object, userInfo));
}

}  // namespace fnd
