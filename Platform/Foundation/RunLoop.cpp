/*
 * Keeps pending tasks in a map ordered by due time and id, with a second map from id to due time
 * so that one task can be found for cancelling. Both change together under one mutex, while tasks
 * run with it released. Scheduling from any thread queues a single wake-up on the application
 * object; that call drains what is due on the main thread and then sets the timer for the earliest
 * task left. advance() and runUntil() take tasks from the same queue directly.
 */
#include "Platform/Foundation/RunLoop.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace fnd {
namespace {

// The wake-up timer belongs to the application object, so it goes away with it.
QPointer<QTimer>& wakeTimer() {
  static QPointer<QTimer> timer;
  return timer;
}

// Keeps the timer's milliseconds within int. A task due in three hours wakes the loop after one;
// nothing is due yet, and the timer is set again.
constexpr double kLongestWakeSeconds = 3600.0;

}  // namespace

RunLoop& RunLoop::main() {
  static RunLoop loop;
  return loop;
}

RunLoop::TaskId RunLoop::schedule(double dueTime, Task task, const void* key, const QString& tag) {
  TaskId id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    queue_.emplace(Slot{dueTime, id}, Entry{std::move(task), key, tag});
    dueById_.emplace(id, dueTime);
  }
  requestWake();
  return id;
}

RunLoop::TaskId RunLoop::post(Task task) { return schedule(Clock::now(), std::move(task)); }

RunLoop::TaskId RunLoop::postAfter(double delaySeconds, Task task, const void* key, const QString& tag) {
  return schedule(Clock::now() + std::max(0.0, delaySeconds), std::move(task), key, tag);
}

// Cancelled tasks are destroyed after the lock is released: their captures may schedule or cancel.
bool RunLoop::cancel(TaskId id) {
  // Must stay declared before the lock: locals are destroyed in reverse order, so the task goes
  // after the mutex is released.
  decltype(queue_)::node_type dropped;
  std::lock_guard lock(mutex_);
  const auto it = dueById_.find(id);
  if (it == dueById_.end()) {
    return false;
  }
  dropped = queue_.extract(Slot{it->second, id});
  dueById_.erase(it);
  return true;
}

int RunLoop::cancelAll(const void* key, const QString& tag) {
  if (key == nullptr) {
    return 0;  // work posted without an owner is not a group anyone can cancel
  }
  std::vector<Task> dropped;
  std::lock_guard lock(mutex_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->second.key == key && (tag.isEmpty() || it->second.tag == tag)) {
      dueById_.erase(it->first.second);
      dropped.push_back(std::move(it->second.task));
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  return static_cast<int>(dropped.size());
}

// Takes the earliest task out of both maps before running it, so a nested loop cannot run it twice
// and cancel() no longer finds it. A task due exactly at the limit still runs.
bool RunLoop::runNextDueBy(double limit, bool moveClock) {
  Task task;
  double due = 0;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty() || queue_.begin()->first.first > limit) {
      return false;
    }
    auto node = queue_.extract(queue_.begin());
    due = node.key().first;
    dueById_.erase(node.key().second);
    task = std::move(node.mapped().task);
  }
  // Time never moves back for overdue work. With the clock at 10, advance(5) runs a task due at 9
  // without moving it, then sets 12 for one due at 12. Work that task schedules for 14 also runs;
  // work for 16 stays.
  if (moveClock && due > Clock::now()) {
    Clock::setVirtualNow(due);
  }
  if (task) {
    task();
  }
  return true;
}

int RunLoop::drain() {
  Q_ASSERT_X(Thread::isMainThread(), "RunLoop::drain", "main thread only");
  int count = 0;
  // "Now" is read once: work that schedules more work due now still runs in this pass, because its due time
  // is not later than the limit.
  const double limit = Clock::now();
  while (runNextDueBy(limit, false)) {
    ++count;
  }
  return count;
}

void RunLoop::advance(double seconds) {
  Q_ASSERT_X(Thread::isMainThread(), "RunLoop::advance", "main thread only");
  if (!Clock::isVirtual()) {
    drain();
    return;
  }
  const double target = Clock::now() + std::max(0.0, seconds);
  while (runNextDueBy(target, true)) {
  }
  if (Clock::now() < target) {
    Clock::setVirtualNow(target);
  }
}

// The condition is tested after each pass and before the deadline, so even a zero time-out gives
// one full pass and work finished at the last moment counts.
bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  Q_ASSERT_X(Thread::isMainThread(), "RunLoop::runUntil", "main thread only");
  using Steady = std::chrono::steady_clock;
  const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                            std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
  while (true) {
    if (condition()) {
      return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const int ran = drain();
    if (condition()) {
      return true;
    }
    if (Steady::now() >= deadline) {
      return false;
    }
    // Sleeps only after a pass that ran no task, to avoid spinning.
    if (ran == 0) {
      QThread::usleep(500);
    }
  }
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

double RunLoop::nextDueTime() const {
  std::lock_guard lock(mutex_);
  return queue_.empty() ? std::numeric_limits<double>::infinity() : queue_.begin()->first.first;
}

void RunLoop::discardAll() {
  std::map<Slot, Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
    dueById_.clear();
  }
  // Tasks are destroyed outside the lock: their captures may schedule or cancel.
}

void RunLoop::requestWake() {
  auto* app = QCoreApplication::instance();
  // The application is checked first so that the flag stays clear without one; set with no call
  // queued, it would block every later wake-up.
  if (app == nullptr || wakePending_.exchange(true)) {
    return;
  }
  QMetaObject::invokeMethod(
      app,
      [this] {
        // Cleared before the work runs, so a task scheduled during or just after the drain can
        // queue another wake-up.
        wakePending_.store(false);
        service();
      },
      Qt::QueuedConnection);
}

void RunLoop::service() {
  drain();
  rearm();
}

void RunLoop::rearm() {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) {
    return;
  }
  auto& timer = wakeTimer();
  if (timer.isNull()) {
    timer = new QTimer(app);  // owned by the application object
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.data(), &QTimer::timeout, app, [this] { service(); });
  }
  const double next = nextDueTime();
  if (std::isinf(next)) {
    timer->stop();
    return;
  }
  const double wait = next - Clock::now();
  if (Clock::isVirtual() && wait > 0) {
    // Virtual time only moves by advance(), which runs the work itself.
    timer->stop();
    return;
  }
  const double clamped = std::clamp(wait, 0.0, kLongestWakeSeconds);
  // Rounded up so the timer does not fire before the due time: 0.0123 s becomes 13 ms. Overdue
  // work was clamped to 0 and fires at once.
  timer->start(static_cast<int>(std::ceil(clamped * 1000.0)));
}

}  // namespace fnd
