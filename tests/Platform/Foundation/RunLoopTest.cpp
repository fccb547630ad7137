/*
 * Tests delayed and posted work on the main run loop and the main dispatch queue. Most tests use a
 * virtual clock that moves only through advance, which runs the work falling due on the way in
 * time order; that makes order and times exact. Work can be withdrawn by id, by owner and tag, or
 * by the end of its target's life. The remaining tests cover other threads, the real clock and a
 * loop run from inside running work.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/WeakGuard.h"
#include "tests/support/TestCase.h"

#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using fnd::Clock;
using fnd::RunLoop;

class RunLoopTest : public korrintest::TestCase {
 protected:
  // Records "name@seconds-after-start" for each run.
  std::function<void()> mark(const QString& name) {
    // The time is read when the work runs, not when mark is called, so the log shows what the
    // clock said at that moment.
    return [this, name] { log << QStringLiteral("%1@%2").arg(name).arg(Clock::now() - korrintest::kFixedNow); };
  }
  QStringList log;
};

TEST_F(RunLoopTest, VirtualTimeRunsDueWorkInDueOrderWithTiesInSchedulingOrder) {
  auto& loop = RunLoop::main();
  loop.postAfter(3, mark("a"));
  loop.postAfter(1, mark("b"));
  loop.postAfter(1, mark("c"));
  loop.post(mark("now"));

  // Draining does not move the clock, so just the posted work runs and the three delayed ones stay
  // pending.
  EXPECT_EQ(drainMainQueue(), 1);
  EXPECT_EQ(log, QStringList{"now@0"});
  advance(0.5);
  EXPECT_EQ(log, QStringList{"now@0"});
  // This span goes from 0.5 to 5.5. The clock stops at each due time on the way, so b and c log 1
  // and a logs 3 instead of 5.5.
  advance(5);
  EXPECT_EQ(log, (QStringList{"now@0", "b@1", "c@1", "a@3"}));
  EXPECT_DOUBLE_EQ(Clock::now(), korrintest::kFixedNow + 5.5);
}

TEST_F(RunLoopTest, WorkScheduledDuringAnAdvanceRunsWhenItFallsDueInsideTheSpan) {
  auto& loop = RunLoop::main();
  loop.postAfter(1, [&] {
    mark("first")();
    loop.post(mark("async"));           // due at 1, before the work due at 2
    loop.postAfter(1, mark("second"));  // due at 2
    loop.postAfter(10, mark("late"));   // due at 11, outside the span
  });
  loop.postAfter(2, mark("preexisting"));  // due at 2, scheduled earlier than "second"
  loop.postAfter(1, [&] {
    // Due at 1 like "first" and scheduled after it: runs before the async work "first" posts at 1.
    mark("sameTime")();
  });

  advance(5);
  EXPECT_EQ(log, (QStringList{"first@1", "sameTime@1", "async@1", "preexisting@2", "second@2"}));
  // The clock stands at 5 and moves to exactly 11, so work due at the very end of a span is
  // included.
  advance(6);
  EXPECT_EQ(log.last(), "late@11");
}

TEST_F(RunLoopTest, NothingFiresOnTheVirtualClockWithoutAnAdvance) {
  RunLoop::main().postAfter(0.001, mark("x"));
  // The short wait ends without a run: the work is due after a millisecond of virtual time, and
  // that time stands still.
  EXPECT_FALSE(runUntil([&] { return !log.isEmpty(); }, 0.05));
  EXPECT_EQ(RunLoop::main().pendingCount(), 1U);
}

TEST_F(RunLoopTest, CancelByIdKeyAndTag) {
  auto& loop = RunLoop::main();
  int owner = 0;
  int other = 0;
  // The address of owner serves as the key and the text as the tag within it; "foreign" shares the
  // tag but not the key.
  loop.postAfter(1, mark("reload"), &owner, "reload");
  loop.postAfter(1, mark("hide"), &owner, "hide");
  loop.postAfter(1, mark("hide2"), &owner, "hide");
  loop.postAfter(1, mark("foreign"), &other, "hide");
  const auto id = loop.postAfter(1, mark("byId"));

  EXPECT_EQ(loop.cancelAll(nullptr), 0);  // keyless work is nobody's group
  EXPECT_EQ(loop.cancelAll(&owner, "hide"), 2);
  EXPECT_TRUE(loop.cancel(id));
  // The id is used up by the first cancel, so a second one reports that nothing was removed.
  EXPECT_FALSE(loop.cancel(id));
  advance(2);
  EXPECT_EQ(log, (QStringList{"reload@1", "foreign@1"}));

  loop.postAfter(1, mark("a"), &owner, "reload");
  loop.postAfter(1, mark("b"), &owner, "hide");
  // Without a tag the call takes the owner's work under both tags.
  EXPECT_EQ(loop.cancelAll(&owner), 2);
  advance(2);
  EXPECT_EQ(log.size(), 2);
}

TEST_F(RunLoopTest, PerformAfterDelayCancelsBySelectorAndSkipsAGoneTarget) {
  auto& loop = RunLoop::main();
  auto target = std::make_shared<int>(0);
  auto gone = std::make_shared<int>(0);
  loop.performAfterDelay(target, "reload", 1, mark("reload"));
  loop.performAfterDelay(target, "hide", 1, mark("hide"));
  loop.performAfterDelay(gone, "reload", 1, mark("gone"));
  EXPECT_EQ(loop.cancelPreviousPerformRequests(target.get(), "hide"), 1);
  // The last reference goes while the work is still pending, so the work must not keep its target
  // alive and has to be skipped when it falls due.
  gone.reset();
  advance(1);
  EXPECT_EQ(log, QStringList{"reload@1"});
  loop.performAfterDelay(target, "reload", 1, mark("again"));
  // Leaving out the selector cancels what is pending for this target under any name.
  EXPECT_EQ(loop.cancelPreviousPerformRequests(target.get()), 1);
  advance(1);
  EXPECT_EQ(log.size(), 1);
}

TEST_F(RunLoopTest, AsyncToMainFromManyThreadsRunsOnTheMainThread) {
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  // This one is atomic because it would be raised on a wrong thread; ran is a plain int, which
  // relies on the work and the condition below both running on the main thread.
  std::atomic<int> ranOffMain{0};
  int ran = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        fnd::DispatchQueue::mainQueue()->async([&] {
          ++ran;
          if (!fnd::DispatchQueue::mainQueue()->isCurrent()) {
            ++ranOffMain;
          }
        });
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  // The threads have been joined, so all 400 pieces of work are already queued when the loop
  // starts to run them.
  EXPECT_TRUE(runUntil([&] { return ran == kThreads * kEach; }));
  EXPECT_EQ(ranOffMain.load(), 0);
}

TEST_F(RunLoopTest, RealClockWakesTheQtLoopAtTheDueTime) {
  Clock::useReal();
  bool fired = false;
  RunLoop::main().postAfter(0.02, [&] { fired = true; });
  // Even a short delay must not run the work inside the call to postAfter.
  EXPECT_FALSE(fired);
  EXPECT_TRUE(runUntil([&] { return fired; }, 5));
}

TEST_F(RunLoopTest, NestedRunUntilInsideRunningWork) {
  bool inner = false;
  bool outerDone = false;
  RunLoop::main().post([&] {
    RunLoop::main().post([&] { inner = true; });
    // The inner loop has to pick up new work while the outer work is still on the stack; if it
    // held that work back, this would wait out its 5 seconds and fail.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return inner; }, 5));
    outerDone = true;
  });
  EXPECT_TRUE(runUntil([&] { return outerDone; }));
}

TEST_F(RunLoopTest, WeakGuardDoesNothingOnceTheOwnerIsGone) {
  struct Owner {
    int calls = 0;
  };
  auto owner = std::make_shared<Owner>();
  Owner* raw = owner.get();
  // The raw pointer is captured because a shared one inside the closure would keep the owner
  // alive, and the guard could then never find it gone.
  auto guarded = fnd::weakGuard(owner, [raw](int by) { raw->calls += by; });
  guarded(2);
  EXPECT_EQ(owner->calls, 2);

  auto later = std::make_shared<Owner>();
  int ran = 0;
  fnd::DispatchQueue::mainQueue()->after(1, std::weak_ptr<Owner>(later), [&ran] { ++ran; });
  fnd::DispatchQueue::mainQueue()->async(std::weak_ptr<Owner>(later), [&ran] { ++ran; });
  // Both pieces of work were queued while their owner lived, so the check has to happen when they
  // run. The advance below passes the one-second delay as well.
  later.reset();
  owner.reset();
  guarded(5);  // would write into freed memory without the guard (ASan)
  advance(2);
  EXPECT_EQ(ran, 0);
}

}  // namespace
