// The tour's settling moves virtual time on by itself; a request or a job still under way holds it to real
// time's pace, so on a loaded machine a slow reply does not meet a time-out that fired early.
#include "app/Tour.h"

#include "tests/support/TestCase.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/RunLoop.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class TourClockTest : public korrintest::TestCase {};

TEST_F(TourClockTest, SettleLetsAPendingReplyArriveBeforeItsTimeOut) {
  Tour tour(std::make_shared<KRAppDelegate>(), sandboxRoot() + QStringLiteral("/tour"));
  ASSERT_TRUE(fnd::Clock::isVirtual());
  const double start = fnd::Clock::now();
  // A reply a fifth of a real second away, with five virtual seconds to come.
  const auto ticket = fnd::PendingWork::begin();
  std::atomic<bool> answered = false;
  bool timedOut = false;
  (void)fnd::RunLoop::main().postAfter(5, [&] { timedOut = !answered; });
  std::thread reply([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    answered = true;
    fnd::PendingWork::end(ticket);
  });
  tour.settle(10);
  reply.join();
  EXPECT_FALSE(timedOut);
  // Nothing under way any more: the rest of the settling passed at once, the steps whole.
  EXPECT_NEAR(fnd::Clock::now() - start, 10, 0.06);
}

}  // namespace
