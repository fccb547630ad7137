#pragma once

#include "Platform/Foundation/WeakGuard.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace fnd {

// The main run loop: every piece of work that must happen on the main thread, now or at a later time, is an
// entry here, ordered by due time (ties in scheduling order) on fnd::Clock.
//
// On the real clock a Qt timer of the main thread wakes the loop at the next due time, so the Qt event loop is
// the main run loop. On the virtual clock nothing becomes due until a test advances time with advance(), which
// runs everything due in order, also work that the running work schedules inside the advanced span; work due
// "now" (async to main) runs whenever the Qt event loop turns or drain() is called.
class RunLoop final {
 public:
  using Task = std::function<void()>;
  using TaskId = std::uint64_t;

  [[nodiscard]] static RunLoop& main();

  // Any thread. Runs the task on the main thread once Clock::now() reaches dueTime. The key and tag let an
  // owner cancel its pending calls as a group (perform-after-delay style); both may be empty.
  TaskId schedule(double dueTime, Task task, const void* key = nullptr, const QString& tag = {});
  // Due now: it queues behind work that fell due earlier, or at the same time but was scheduled first.
  TaskId post(Task task);
  TaskId postAfter(double delaySeconds, Task task, const void* key = nullptr, const QString& tag = {});

  // Perform-after-delay: the task runs only while the target lives, and can be cancelled by target (and
  // selector name) before it runs.
  template <class T>
  TaskId performAfterDelay(const std::shared_ptr<T>& target, const QString& selector, double delaySeconds, Task task) {
    return postAfter(delaySeconds, Task(weakGuard(target, std::move(task))), static_cast<const void*>(target.get()),
                     selector);
  }
  int cancelPreviousPerformRequests(const void* target, const QString& selector = {}) {
    return cancelAll(target, selector);
  }

  // Any thread. A task that already started is not affected. Returns whether something was cancelled.
  bool cancel(TaskId id);
  // Cancels the pending tasks of a key (not empty); with a tag, only those with that tag.
  int cancelAll(const void* key, const QString& tag = {});

  // Main thread only. Runs every task due now; returns how many ran.
  int drain();
  // Main thread only, virtual clock: moves time forward and runs what falls due, in due order. On the real clock
  // it only drains.
  void advance(double seconds);
  // Main thread only. Turns the Qt event loop and this loop until the condition holds or the time-out (real
  // seconds, also under the virtual clock, which it does not move) runs out. Nests inside running work.
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds);

  [[nodiscard]] std::size_t pendingCount() const;
  // Due time of the earliest pending task, or +infinity.
  [[nodiscard]] double nextDueTime() const;
  // Test hook: forgets every pending task without running it.
  void discardAll();

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

 private:
  RunLoop() = default;
  ~RunLoop() = default;

  struct Entry {
    Task task;
    const void* key = nullptr;
    QString tag;
  };
  using Slot = std::pair<double, TaskId>;

  bool runNextDueBy(double limit, bool moveClock);
  void requestWake();
  void service();
  void rearm();

  mutable std::mutex mutex_;
  std::map<Slot, Entry> queue_;
  std::map<TaskId, double> dueById_;
  TaskId nextId_ = 1;
  std::atomic<bool> wakePending_{false};
};

}  // namespace fnd
