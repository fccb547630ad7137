/*
 * Checks timers driven by the main run loop under a virtual clock, so seconds pass only when a
 * test advances time. Timers are scheduled, time is moved, and the log or counters show which
 * blocks ran and when. Several tests hold only a weak pointer, which shows when the loop lets go
 * of a timer.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "tests/support/TestCase.h"

#include <QStringList>

namespace {

using fnd::Clock;
using fnd::Date;
using fnd::Timer;

class TimerTest : public korrintest::TestCase {
 protected:
  // Virtual seconds since the fixed start, so log entries read as small whole numbers such as T3.
  [[nodiscard]] static double elapsed() { return Clock::now() - korrintest::kFixedNow; }
  QStringList log;
};

TEST_F(TimerTest, RepeatingTimerFiresOnItsGridAndInterleavesWithDelayedWork) {
  auto timer = Timer::scheduledTimer(3, true, [&](Timer&) { log << QStringLiteral("T%1").arg(elapsed()); });
  fnd::RunLoop::main().postAfter(4, [&] { log << QStringLiteral("D%1").arg(elapsed()); });
  // Scheduled before the timer's second re-arm, so it wins the tie at 6.
  fnd::RunLoop::main().postAfter(6, [&] { log << QStringLiteral("D%1").arg(elapsed()); });
  advance(10);
  EXPECT_EQ(log, (QStringList{"T3", "D4", "D6", "T6", "T9"}));
  // The last firing was at 9 and the period is 3, so the next date is already 12 although time
  // stopped at 10.
  EXPECT_DOUBLE_EQ(timer->fireDate().timeIntervalSince1970(), korrintest::kFixedNow + 12);
  timer->invalidate();
}

TEST_F(TimerTest, OneShotTimerFiresOnceAndIsReleasedByTheLoop) {
  int fires = 0;
  // The returned owner dies at the end of this statement, so only the loop can keep the timer
  // alive.
  std::weak_ptr<Timer> weak = Timer::scheduledTimer(1, false, [&](Timer&) { ++fires; });
  EXPECT_FALSE(weak.expired());  // the loop holds it while scheduled
  advance(5);
  EXPECT_EQ(fires, 1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(TimerTest, PauseWithDistantFutureAndResumeByFiringNow) {
  int fires = 0;
  auto timer = Timer::scheduledTimer(10, true, [&](Timer&) { ++fires; });
  advance(10);
  EXPECT_EQ(fires, 1);

  timer->setFireDate(Timer::distantFuture());
  advance(1000);
  EXPECT_EQ(fires, 1);
  EXPECT_TRUE(timer->isValid());

  // A fire date of now makes the timer due without moving the clock, so draining the queue is
  // enough. The period then counts on from here, giving the third firing 10 seconds later.
  timer->setFireDate(Date::now());
  drainMainQueue();
  EXPECT_EQ(fires, 2);
  advance(10);
  EXPECT_EQ(fires, 3);
  timer->invalidate();
}

TEST_F(TimerTest, InvalidateFromOutsideAndFromItsOwnBlock) {
  int outside = 0;
  auto a = Timer::scheduledTimer(1, true, [&](Timer&) { ++outside; });
  advance(2);
  a->invalidate();
  advance(5);
  EXPECT_EQ(outside, 2);
  EXPECT_FALSE(a->isValid());

  int inside = 0;
  std::weak_ptr<Timer> b = Timer::scheduledTimer(1, true, [&](Timer& t) {
    if (++inside == 3) {
      t.invalidate();
    }
  });
  advance(10);
  EXPECT_EQ(inside, 3);
  EXPECT_TRUE(b.expired());
  // Invalidating during the callback must also stop the re-arm that would follow it, or an entry
  // would stay queued.
  EXPECT_EQ(fnd::RunLoop::main().pendingCount(), 0U);
}

TEST_F(TimerTest, FireRunsNowAndKeepsTheRepeatingSchedule) {
  int fires = 0;
  auto timer = Timer::scheduledTimer(5, true, [&](Timer&) { ++fires; });
  // Firing by hand at 0 does not shift the schedule, so the regular firing still comes at 5. After
  // invalidation the same call does nothing.
  timer->fire();
  EXPECT_EQ(fires, 1);
  advance(5);
  EXPECT_EQ(fires, 2);
  timer->invalidate();
  timer->fire();
  EXPECT_EQ(fires, 2);
}

TEST_F(TimerTest, WeakTargetIsNeverCalledOnceGone) {
  struct Target {
    int ticks = 0;
    void tick(Timer&) { ++ticks; }
  };
  auto target = std::make_shared<Target>();
  std::weak_ptr<Timer> timer = Timer::scheduledTimer(1, target, &Target::tick, true);
  Target* raw = target.get();
  // The block captures a raw pointer because a shared one would keep the target alive and the
  // timer would never see it go.
  std::weak_ptr<Timer> blockTimer = Timer::scheduledTimer(1, target, true, [raw](Timer&) { ++raw->ticks; });
  advance(2);
  // Two timers with two firings each make 4.
  EXPECT_EQ(target->ticks, 4);
  target.reset();
  advance(1);  // ASan would flag a call into the freed target
  EXPECT_TRUE(timer.expired());
  EXPECT_TRUE(blockTimer.expired());
}

}  // namespace
