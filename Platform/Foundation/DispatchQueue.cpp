#include "Platform/Foundation/DispatchQueue.h"

#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace fnd {
namespace {

// The queues the calling thread is running work of: a chain of scopes on its stack, innermost first. The
// thread-local head has no destructor, so work run while the program exits (a static's destructor that
// closes its queue) still finds it sound after the thread's other thread-local data is gone.
class HoldScope final {
 public:
  explicit HoldScope(const void* queue) : queue_(queue), outer_(innermost) { innermost = this; }
  ~HoldScope() { innermost = outer_; }
  HoldScope(const HoldScope&) = delete;
  HoldScope& operator=(const HoldScope&) = delete;

  static bool holds(const void* queue) {
    for (const HoldScope* scope = innermost; scope != nullptr; scope = scope->outer_) {
      if (scope->queue_ == queue) {
        return true;
      }
    }
    return false;
  }

 private:
  static thread_local const HoldScope* innermost;
  const void* queue_;
  const HoldScope* outer_;
};

thread_local const HoldScope* HoldScope::innermost = nullptr;

// The threads behind global and concurrent queues. Work may block (a synchronous request, the store's turn),
// so the pool grows on demand well past the core count, as the phone platform's does; threads stay for reuse.
// Built on std primitives so that thread checkers see every hand-over.
class WorkPool final {
 public:
  static constexpr int kLevels = 4;  // 0 runs first
  static constexpr std::size_t kMaxThreads = 64;

  static WorkPool& shared() {
    static WorkPool pool;
    return pool;
  }

  void start(DispatchQueue::Task task, int level) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;  // the program is exiting
    }
    if (!retireRegistered_ && QCoreApplication::instance() != nullptr) {
      retireRegistered_ = true;
      qAddPostRoutine(retireShared);
    }
    queues_[std::clamp(level, 0, kLevels - 1)].push_back(std::move(task));
    // Every waiting task needs a thread of its own: an idle one that is woken, or a new one.
    std::size_t waiting = 0;
    for (const auto& queue : queues_) {
      waiting += queue.size();
    }
    if (waiting > idle_ && serving_ < kMaxThreads) {
      auto& worker = workers_.emplace_back();
      ++serving_;
      worker.thread = std::thread([this, self = &worker] { work(*self); });
    } else {
      wake_.notify_one();
    }
  }

  // Ends the threads that wait for work while the application object still stands. A thread keeps caches of
  // Qt's (text layout's font engines) that only its own exit frees, and only while Qt's per-thread storage
  // exists: a thread ended at static destruction leaks them. Busy threads end after their work and are joined
  // at exit, since waiting for them here could wait on the main thread. Later work gets new threads.
  void retireIdle() {
    std::vector<std::thread> leaving;
    {
      std::unique_lock lock(mutex_);
      retiring_ = true;
      wake_.notify_all();
      left_.wait(lock, [this] { return idle_ == 0; });
      for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->left) {
          leaving.push_back(std::move(it->thread));
          it = workers_.erase(it);
        } else {
          ++it;
        }
      }
      retiring_ = false;
      retireRegistered_ = false;  // an application made after this one registers again
    }
    for (auto& thread : leaving) {
      thread.join();
    }
  }

  ~WorkPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      // An application that outlives the pool (a static one) must not retire into it at its end.
      if (retireRegistered_) {
        qRemovePostRoutine(retireShared);
      }
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
      worker.thread.join();
    }
  }

 private:
  struct Worker {
    std::thread thread;
    bool left = false;  // its loop has ended, so joining it does not wait
  };

  WorkPool() = default;

  static void retireShared() { shared().retireIdle(); }

  void work(Worker& self) {
    std::unique_lock lock(mutex_);
    while (true) {
      DispatchQueue::Task task;
      for (auto& queue : queues_) {
        if (!queue.empty()) {
          task = std::move(queue.front());
          queue.pop_front();
          break;
        }
      }
      if (task) {
        lock.unlock();
        task();
        task = nullptr;  // its captures go before the next turn
        // The thread serves any queue next: a name the work gave it would mislabel the next work's log lines.
        Thread::clearCurrentName();
        lock.lock();
        continue;
      }
      if (stopping_ || retiring_) {
        self.left = true;
        --serving_;
        return;
      }
      ++idle_;
      wake_.wait(lock);
      if (--idle_ == 0) {
        left_.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable left_;
  std::deque<DispatchQueue::Task> queues_[kLevels];
  std::list<Worker> workers_;  // stable addresses: each thread holds its own entry
  std::size_t serving_ = 0;    // threads whose loop still runs
  std::size_t idle_ = 0;
  bool stopping_ = false;
  bool retiring_ = false;
  bool retireRegistered_ = false;
};

bool holds(const void* queue) { return HoldScope::holds(queue); }

// A caller of sync() waiting for its turn on a serial queue.
struct SyncTicket {
  std::mutex mutex;
  std::condition_variable changed;
  bool granted = false;
  bool done = false;
};

void reentrySync(const QString& label, const DispatchQueue::Task& task) {
#ifndef NDEBUG
  qFatal("DispatchQueue::sync re-entered on queue \"%s\": this would deadlock", qPrintable(label));
#else
  std::fprintf(stderr, "DispatchQueue::sync re-entered on queue \"%s\"; running inline\n", qPrintable(label));
  task();
#endif
}

}  // namespace

struct DispatchQueue::Worker {
  struct Item {
    Task task;
    std::shared_ptr<SyncTicket> ticket;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Item> items;
  bool closing = false;
  // An item is running, or a sync() caller runs its work in the queue's place.
  bool busy = false;
  std::thread thread;

  void run() {
    while (true) {
      Item item;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return (closing && items.empty()) || (!busy && !items.empty()); });
        if (items.empty()) {
          return;
        }
        item = std::move(items.front());
        items.pop_front();
        busy = true;
      }
      if (item.ticket) {
        // Hand the queue to the waiting caller and stay out of the way until it is done.
        std::unique_lock lock(item.ticket->mutex);
        item.ticket->granted = true;
        item.ticket->changed.notify_all();
        item.ticket->changed.wait(lock, [&] { return item.ticket->done; });
      } else if (item.task) {
        HoldScope hold(this);
        item.task();
      }
      item = Item{};  // its captures go before the queue counts as free
      std::lock_guard lock(mutex);
      busy = false;
    }
  }

  void push(Item item) {
    {
      std::lock_guard lock(mutex);
      items.push_back(std::move(item));
    }
    wake.notify_one();
  }

  // A queue with nothing running and nothing waiting is the caller's at once: no hand-off to the queue's
  // thread and back, which would cost two wake-ups per call.
  bool enterIfIdle() {
    std::lock_guard lock(mutex);
    if (busy || !items.empty()) {
      return false;
    }
    busy = true;
    return true;
  }

  void leave() {
    bool waiting = false;
    {
      std::lock_guard lock(mutex);
      busy = false;
      waiting = !items.empty();
    }
    if (waiting) {
      wake.notify_one();
    }
  }
};

DispatchQueue::DispatchQueue(Passkey, Kind kind, QString label, int poolPriority)
    : kind_(kind), label_(std::move(label)), poolPriority_(poolPriority) {
  if (kind_ == Kind::Serial) {
    worker_ = std::make_shared<Worker>();
    worker_->thread = std::thread([worker = worker_] { worker->run(); });
  }
}

DispatchQueue::~DispatchQueue() {
  if (!worker_) {
    return;
  }
  {
    std::lock_guard lock(worker_->mutex);
    worker_->closing = true;
  }
  worker_->wake.notify_one();
  // Work already queued still runs. The last reference may be dropped by the queue's own work.
  if (worker_->thread.get_id() == std::this_thread::get_id()) {
    worker_->thread.detach();
  } else {
    worker_->thread.join();
  }
}

std::shared_ptr<DispatchQueue> DispatchQueue::mainQueue() {
  static const auto queue = std::make_shared<DispatchQueue>(Passkey{}, Kind::Main, QStringLiteral("main"), 0);
  return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::globalQueue(Priority priority) {
  static const std::shared_ptr<DispatchQueue> queues[] = {
      std::make_shared<DispatchQueue>(Passkey{}, Kind::Concurrent, QStringLiteral("global.high"), 0),
      std::make_shared<DispatchQueue>(Passkey{}, Kind::Concurrent, QStringLiteral("global.default"), 1),
      std::make_shared<DispatchQueue>(Passkey{}, Kind::Concurrent, QStringLiteral("global.low"), 2),
      std::make_shared<DispatchQueue>(Passkey{}, Kind::Concurrent, QStringLiteral("global.background"), 3),
  };
  return queues[static_cast<int>(priority)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(const QString& label) {
  return std::make_shared<DispatchQueue>(Passkey{}, Kind::Serial, label, 0);
}

std::shared_ptr<DispatchQueue> DispatchQueue::createConcurrent(const QString& label) {
  return std::make_shared<DispatchQueue>(Passkey{}, Kind::Concurrent, label, 1);
}

void DispatchQueue::async(Task task) {
  if (kind_ == Kind::Main) {
    RunLoop::main().post(std::move(task));
    return;
  }
  // Counted from queueing until it returned: what it posts to the main loop is due by then.
  const auto ticket = PendingWork::begin();
  Task counted = [ticket, task = std::move(task)] {
    task();
    PendingWork::end(ticket);
  };
  if (kind_ == Kind::Serial) {
    worker_->push(Worker::Item{std::move(counted), nullptr});
    return;
  }
  // The pool task keeps the queue alive, as queued work does on the phone platform.
  WorkPool::shared().start(
      [self = shared_from_this(), task = std::move(counted)] {
        HoldScope hold(self.get());
        task();
      },
      poolPriority_);
}

void DispatchQueue::after(double delaySeconds, Task task) {
  if (kind_ == Kind::Main) {
    RunLoop::main().postAfter(delaySeconds, std::move(task));
    return;
  }
  RunLoop::main().postAfter(
      delaySeconds, [self = shared_from_this(), task = std::move(task)]() mutable { self->async(std::move(task)); });
}

void DispatchQueue::sync(const Task& task) {
  if (kind_ != Kind::Concurrent && isCurrent()) {
    reentrySync(label_, task);
    return;
  }
  switch (kind_) {
    case Kind::Main: {
      auto ticket = std::make_shared<SyncTicket>();
      RunLoop::main().post([ticket, &task] {
        task();
        std::lock_guard lock(ticket->mutex);
        ticket->done = true;
        ticket->changed.notify_all();
      });
      std::unique_lock lock(ticket->mutex);
      ticket->changed.wait(lock, [&] { return ticket->done; });
      break;
    }
    case Kind::Serial: {
      // Held here too: the work may drop the queue's last reference.
      if (const auto worker = worker_; worker->enterIfIdle()) {
        struct Leave {
          Worker& worker;
          ~Leave() { worker.leave(); }
        } leave{*worker};
        HoldScope hold(worker.get());
        task();
        break;
      }
      auto ticket = std::make_shared<SyncTicket>();
      worker_->push(Worker::Item{nullptr, ticket});
      {
        std::unique_lock lock(ticket->mutex);
        ticket->changed.wait(lock, [&] { return ticket->granted; });
      }
      struct Release {
        SyncTicket& ticket;
        ~Release() {
          std::lock_guard lock(ticket.mutex);
          ticket.done = true;
          ticket.changed.notify_all();
        }
      } release{*ticket};
      HoldScope hold(worker_.get());
      task();
      break;
    }
    case Kind::Concurrent: {
      HoldScope hold(this);
      task();
      break;
    }
  }
}

bool DispatchQueue::isCurrent() const {
  switch (kind_) {
    case Kind::Main:
      return Thread::isMainThread();
    case Kind::Serial:
      return holds(worker_.get());
    case Kind::Concurrent:
      return holds(this);
  }
  return false;
}

}  // namespace fnd
