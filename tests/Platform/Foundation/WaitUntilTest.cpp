#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/RunLoop.h"
#include "tests/support/TestCase.h"

#include <condition_variable>
#include <mutex>

namespace {

using fnd::Clock;
using fnd::DispatchQueue;
using fnd::PendingWork;
using fnd::RunLoop;

class WaitUntilTest : public korrintest::TestCase {};

// A background job whose answer is held back until the waiting loop has turned a number of times, as a reply is
// on a loaded machine, while a one-second virtual time-out is armed for it.
TEST_F(WaitUntilTest, AReplyLateInRealTimeBeatsItsVirtualTimeOut) {
  enum class Wait { FixedStep, Helper };
  for (const Wait wait : {Wait::FixedStep, Wait::Helper}) {
    SCOPED_TRACE(wait == Wait::Helper ? "waitUntil" : "fixed step");
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    bool replied = false;
    bool timedOut = false;
    RunLoop::main().postAfter(1.0, [&] { timedOut = !replied; });
    auto queue = DispatchQueue::createSerial(QStringLiteral("test.slow-peer"));
    queue->async([&] {
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return release; });
      RunLoop::main().post([&] { replied = !timedOut; });
    });
    int rounds = 0;
    const auto answered = [&] {
      if (++rounds == 100) {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
      }
      return replied || timedOut;
    };
    if (wait == Wait::FixedStep) {
      // The loops this helper replaced: virtual time moves by a step each real round, come what may.
      EXPECT_TRUE(runUntil([&] {
        advance(0.05);
        return answered();
      }, 30));
      EXPECT_TRUE(timedOut);
    } else {
      EXPECT_TRUE(waitUntil(answered));
      EXPECT_TRUE(replied);
      EXPECT_FALSE(timedOut);
      EXPECT_LT(Clock::now() - korrintest::kFixedNow, 1.0);
    }
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    released.notify_all();
    queue.reset();  // waits for the job
    RunLoop::main().discardAll();
    Clock::useVirtual(korrintest::kFixedNow);
  }
}

TEST_F(WaitUntilTest, IdleItMovesTimeToTheWorkThatFallsDueAndGivesUpAfterItsRealBudget) {
  bool fired = false;
  RunLoop::main().postAfter(2.5, [&] { fired = true; });
  EXPECT_TRUE(waitUntil([&] { return fired; }));
  EXPECT_NEAR(Clock::now() - korrintest::kFixedNow, 2.5, 1e-6);

  const double before = Clock::now();
  EXPECT_FALSE(waitUntil([] { return false; }, 0.05));
  EXPECT_GT(Clock::now(), before);
}

TEST_F(WaitUntilTest, WorkBegunBeforeAResetNoLongerCounts) {
  const auto left = PendingWork::begin();
  EXPECT_EQ(PendingWork::count(), 1);
  PendingWork::resetForTests();
  EXPECT_EQ(PendingWork::count(), 0);
  const auto current = PendingWork::begin();
  PendingWork::end(left);
  EXPECT_EQ(PendingWork::count(), 1);
  PendingWork::end(current);
  EXPECT_EQ(PendingWork::count(), 0);
}

}  // namespace
