#pragma once

#include "Platform/Foundation/WeakGuard.h"

#include <QString>

#include <functional>
#include <memory>

namespace fnd {

// Work queues in the phone platform's manner.
// - The main queue is the main run loop (RunLoop::main()).
// - A serial queue has its own thread and runs its work one at a time in FIFO order.
// - Global queues (one per priority) and named concurrent queues run work on a shared thread pool.
// Delayed work ("after") is timed by the main run loop, so it follows fnd::Clock like everything else.
//
// sync() runs the work on the caller's thread, after everything queued before it and exclusive of the queue's
// other work (on a concurrent queue it simply runs). A serial queue with nothing running or waiting is taken at
// once, without waking its thread; otherwise the caller waits for its turn. Calling sync() on a queue that the
// calling thread is already running (from inside its own work) would wait for itself forever: debug builds stop
// with a fatal error naming the queue; release builds run the work at once, since the caller already holds the
// queue.
//
// Dropping the last reference to a serial queue lets its queued work finish first and waits for it, unless the
// queue's own work drops it; so the owner's members outlive the work. Work queued there must therefore not
// wait for the thread that drops the queue.
class DispatchQueue final : public std::enable_shared_from_this<DispatchQueue> {
 public:
  using Task = std::function<void()>;
  enum class Kind { Main, Serial, Concurrent };
  enum class Priority { High, Default, Low, Background };

  [[nodiscard]] static std::shared_ptr<DispatchQueue> mainQueue();
  [[nodiscard]] static std::shared_ptr<DispatchQueue> globalQueue(Priority priority = Priority::Default);
  [[nodiscard]] static std::shared_ptr<DispatchQueue> createSerial(const QString& label);
  [[nodiscard]] static std::shared_ptr<DispatchQueue> createConcurrent(const QString& label);

  void async(Task task);
  // The task runs only while the owner is alive.
  template <class T>
  void async(const std::weak_ptr<T>& owner, Task task) {
    async(Task(weakGuard(owner, std::move(task))));
  }
  void after(double delaySeconds, Task task);
  template <class T>
  void after(double delaySeconds, const std::weak_ptr<T>& owner, Task task) {
    after(delaySeconds, Task(weakGuard(owner, std::move(task))));
  }
  void sync(const Task& task);

  [[nodiscard]] QString label() const { return label_; }
  [[nodiscard]] Kind kind() const { return kind_; }
  // Whether the calling thread is running this queue's work right now (for the main queue: is the main thread).
  [[nodiscard]] bool isCurrent() const;

  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  struct Worker;  // a serial queue's thread and FIFO

 private:
  struct Passkey {};

 public:
  DispatchQueue(Passkey, Kind kind, QString label, int poolPriority);

 private:
  Kind kind_;
  QString label_;
  int poolPriority_ = 0;
  std::shared_ptr<Worker> worker_;
};

}  // namespace fnd
