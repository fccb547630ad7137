#pragma once

#include "Platform/Foundation/Notification.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fnd {

class DispatchQueue;

// Named notifications, posted from any thread and delivered synchronously on the posting thread, in the order
// the observers were added. An observer may be tied to an owner (held weakly): it is never called once the
// owner is gone, and the owner can remove all its observers at once. An observer that has been removed is never
// called again, also when the removal races a post on another thread: removal waits for a call that another
// thread is making at that moment. (So an observer's block must not wait for a thread that is removing it.)
// An observer with a queue gets its calls on that queue: at once when the poster already runs on it, else
// later, and only if it is still registered then.
class NotificationCenter final {
 public:
  using Block = std::function<void(const Notification&)>;
  using ObserverId = std::uint64_t;

  [[nodiscard]] static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // An empty name observes every name; an object, when given, limits the observer to that poster.
  ObserverId addObserver(const QString& name, Block block, const std::shared_ptr<void>& object = {},
                         std::shared_ptr<DispatchQueue> queue = {});
  template <class T>
  ObserverId addObserver(const std::shared_ptr<T>& owner, const QString& name, Block block,
                         const std::shared_ptr<void>& object = {}, std::shared_ptr<DispatchQueue> queue = {}) {
    return add(std::weak_ptr<const void>(owner), static_cast<const void*>(owner.get()), name, std::move(block), object,
               std::move(queue));
  }
  // Selector style: calls the owner's member function.
  template <class T>
  ObserverId addObserver(const std::shared_ptr<T>& owner, void (T::*method)(const Notification&), const QString& name,
                         const std::shared_ptr<void>& object = {}) {
    T* raw = owner.get();  // only called while the owner is held alive by the delivery
    return addObserver(
        owner, name, [raw, method](const Notification& n) { (raw->*method)(n); }, object);
  }

  void removeObserver(ObserverId id);
  // Every observer of the owner; with a name, only those of that name.
  void removeObserver(const void* owner, const QString& name = {});
  void removeAllObservers();
  [[nodiscard]] std::size_t observerCount() const;

  void post(const Notification& notification);
  void postNotificationName(const QString& name, const std::shared_ptr<void>& object = {},
                            const QVariantMap& userInfo = {});

  struct Entry;

 private:
  ObserverId add(std::weak_ptr<const void> owner, const void* ownerKey, const QString& name, Block block,
                 const std::shared_ptr<void>& object, std::shared_ptr<DispatchQueue> queue);
  void retire(std::vector<std::shared_ptr<Entry>> entries);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
  ObserverId nextId_ = 1;
};

}  // namespace fnd
