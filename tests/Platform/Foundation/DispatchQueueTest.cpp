#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Once.h"
#include "Platform/Foundation/Thread.h"
#include "tests/support/TestCase.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using fnd::DispatchQueue;

class DispatchQueueTest : public korrintest::TestCase {};

TEST_F(DispatchQueueTest, SerialQueueRunsInFifoOrderOnOneOtherThread) {
  auto queue = DispatchQueue::createSerial("test.fifo");
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 500; ++i) {
    queue->async([&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  queue->sync([] {});  // waits for everything queued before it
  ASSERT_EQ(order.size(), 500U);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  }
  for (const auto& id : threads) {
    EXPECT_EQ(id, threads.front());
  }
  EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST_F(DispatchQueueTest, SyncFromManyThreadsIsExclusiveRunsOnTheCallerAndKeepsItsTurn) {
  auto queue = DispatchQueue::createSerial("test.store");
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  int counter = 0;  // unguarded on purpose: the queue is the only thing serialising it
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> offCaller{0};
  auto body = [&] {
    if (inside.fetch_add(1) != 0) {
      ++overlaps;
    }
    ++counter;
    inside.fetch_sub(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        if ((i + t) % 3 == 0) {
          queue->async(body);
        } else {
          const auto caller = std::this_thread::get_id();
          queue->sync([&] {
            body();
            if (std::this_thread::get_id() != caller || !queue->isCurrent()) {
              ++offCaller;
            }
          });
        }
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  queue->sync([] {});
  EXPECT_EQ(counter, kThreads * kEach);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(offCaller.load(), 0);
  EXPECT_FALSE(queue->isCurrent());
}

TEST_F(DispatchQueueTest, SyncWaitsForWorkQueuedBeforeIt) {
  auto queue = DispatchQueue::createSerial("test.turn");
  std::vector<int> order;
  queue->async([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    order.push_back(1);
  });
  queue->sync([&] { order.push_back(2); });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A sync on an idle queue runs at once on the caller, without the queue's thread; work queued and syncs asked
// meanwhile, from the queue's own work or another thread, still wait until it has ended.
TEST_F(DispatchQueueTest, ASyncOnAnIdleQueueHoldsItUntilItEnds) {
  auto queue = DispatchQueue::createSerial("test.idle");
  std::atomic<bool> holding{false};
  std::atomic<int> overlaps{0};
  std::atomic<int> ran{0};
  const auto later = [&] {
    overlaps += holding ? 1 : 0;
    ++ran;
  };
  std::thread other;
  const auto caller = std::this_thread::get_id();
  queue->sync([&] {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    holding = true;
    queue->async(later);
    other = std::thread([&] { queue->sync(later); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // room for either to run too early
    holding = false;
  });
  other.join();
  queue->sync([] {});
  EXPECT_EQ(ran.load(), 2);
  EXPECT_EQ(overlaps.load(), 0);
}

#ifndef NDEBUG
TEST_F(DispatchQueueTest, ReenteringSyncFailsLoudlyInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto queue = DispatchQueue::createSerial("test.reentry");
        queue->sync([&] { queue->sync([] {}); });
      },
      "re-entered on queue \"test.reentry\"");
}
#endif

// A program whose application object outlives the work pool (a static one) ends cleanly:
// the pool's retiring at the application's end must not reach a pool that is already gone.
TEST(DispatchQueueExit, AnApplicationEndedAfterThePoolExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Qt's list of routines for the application's end made first, as a QApplication makes it, and the
        // application ended by an exit handler registered before the pool's first work: the pool goes first.
        qAddPostRoutine(+[] {});
        std::atexit(+[] { delete QCoreApplication::instance(); });
        std::atomic<bool> ran{false};
        DispatchQueue::globalQueue(DispatchQueue::Priority::High)->async([&] { ran = true; });
        while (!ran) {
          std::this_thread::yield();
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DispatchQueueTest, GlobalWorkHopsBackToMain) {
  std::atomic<bool> ranOffMain{false};
  bool backOnMain = false;
  for (auto priority : {DispatchQueue::Priority::High, DispatchQueue::Priority::Background}) {
    backOnMain = false;
    DispatchQueue::globalQueue(priority)->async([&] {
      ranOffMain = !fnd::Thread::isMainThread() && DispatchQueue::globalQueue(priority)->isCurrent();
      DispatchQueue::mainQueue()->async([&] { backOnMain = fnd::Thread::isMainThread(); });
    });
    EXPECT_TRUE(runUntil([&] { return backOnMain; }));
    EXPECT_TRUE(ranOffMain.load());
  }
}

// Work on these queues may block; it must not starve the work it waits for, whatever the core count.
TEST_F(DispatchQueueTest, ConcurrentQueueRunsWorkSideBySide) {
  constexpr int kTasks = 16;
  auto queue = DispatchQueue::createConcurrent("test.concurrent");
  struct Shared {
    std::atomic<int> arrived{0};
    std::atomic<int> sawAll{0};
    std::atomic<int> finished{0};
  };
  auto shared = std::make_shared<Shared>();
  for (int i = 0; i < kTasks; ++i) {
    queue->async([shared] {
      ++shared->arrived;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (shared->arrived.load() < kTasks && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      if (shared->arrived.load() == kTasks) {
        ++shared->sawAll;
      }
      ++shared->finished;
    });
  }
  EXPECT_TRUE(runUntil([&] { return shared->finished.load() == kTasks; }, 10));
  EXPECT_EQ(shared->sawAll.load(), kTasks);
  queue->sync([&] { queue->sync([] {}); });  // no deadlock on a concurrent queue
}

TEST_F(DispatchQueueTest, AfterIsTimedByTheClockAndRunsOnTheQueue) {
  auto queue = DispatchQueue::createSerial("test.after");
  std::atomic<bool> onQueue{false};
  std::atomic<bool> ran{false};
  queue->after(2, [&] {
    onQueue = queue->isCurrent();
    ran = true;
  });
  advance(1);
  queue->sync([] {});
  EXPECT_FALSE(ran.load());
  advance(1);
  queue->sync([] {});
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(onQueue.load());
}

TEST_F(DispatchQueueTest, DroppingTheLastReferenceFromItsOwnWorkIsSafe) {
  auto queue = DispatchQueue::createSerial("test.self");
  std::atomic<bool> done{false};
  std::weak_ptr<DispatchQueue> weak = queue;
  queue->async([&done, q = queue]() mutable {
    q.reset();
    done = true;
  });
  queue.reset();
  EXPECT_TRUE(runUntil([&] { return done.load() && weak.expired(); }));
}

TEST_F(DispatchQueueTest, OnceRunsExactlyOnceAcrossThreads) {
  fnd::Once once;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] { once.call([&] { ++runs; }); });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(DispatchQueueTest, ThreadNames) {
  EXPECT_EQ(fnd::Thread::currentName(), "main");
  QString unnamed = "unset";
  QString named;
  std::thread([&] {
    unnamed = fnd::Thread::currentName();
    fnd::Thread::setCurrentName("worker");
    named = fnd::Thread::currentName();
  }).join();
  EXPECT_EQ(unnamed, "");
  EXPECT_EQ(named, "worker");
  EXPECT_EQ(fnd::Thread::currentName(), "main");

  auto queue = DispatchQueue::createSerial("test.names");
  QString onQueue = "unset";
  queue->sync([] {});
  queue->async([&] { onQueue = fnd::Thread::currentName(); });
  queue->sync([] {});
  EXPECT_EQ(onQueue, "");
}

// Pool threads serve every global and concurrent queue in turn: a name one piece of work sets must not label
// the next. More tasks than the pool has threads, one after the other, so some thread runs several of them.
TEST_F(DispatchQueueTest, APoolThreadsNameEndsWithTheWorkThatSetIt) {
  std::mutex mutex;
  std::condition_variable finished;
  std::map<std::thread::id, QStringList> namesSeenByThread;
  const auto global = DispatchQueue::globalQueue();
  const auto concurrent = DispatchQueue::createConcurrent("test.names.concurrent");
  for (int i = 0; i < 160; ++i) {
    bool done = false;
    (i % 2 == 0 ? global : concurrent)->async([&] {
      const QString seen = fnd::Thread::currentName();
      fnd::Thread::setCurrentName("download");
      std::lock_guard lock(mutex);
      namesSeenByThread[std::this_thread::get_id()] << seen;
      done = true;
      finished.notify_all();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
  }
  std::size_t reused = 0;
  for (const auto& [thread, names] : namesSeenByThread) {
    reused += names.size() > 1 ? 1 : 0;
    EXPECT_EQ(names, QStringList(names.size(), QString())) << names.join(',').toStdString();
  }
  EXPECT_GT(reused, 0u);
}

}  // namespace
