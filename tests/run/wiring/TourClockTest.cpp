// The tour's settling moves virtual time on by itself; a request or a job still under way holds it to real
// time's pace, so on a loaded machine a slow reply does not meet a time-out that fired early. Its rest counts the
// frames a screen draws that show nothing new.
#include "app/Tour.h"

#include "tests/support/TestCase.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Views/Window.h"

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

// Lays itself out again on every pass without changing anything: a frame asked for forever.
class RestlessView final : public ui::View {
 public:
  using ui::View::View;
  void layoutSubviews() override { setNeedsLayout(); }
};

TEST_F(TourClockTest, RestCountsFramesThatShowNothingNewOutsideShortCoveredMovements) {
  struct Case {
    const char* what;
    double slideSeconds;  // 0: no slide
    bool covered;
    bool restless;
    bool drawsAtRest;
  };
  const Case cases[] = {
      {"nothing moves", 0, false, false, false},
      {"a slide in view", 1.0, false, false, false},
      // The new-activity strip slides in from under the navigation bar.
      {"a short slide under a cover", 0.3, true, false, false},
      {"a long slide under a cover", 3.0, true, false, true},
      {"a view laid out again on every pass", 0, false, true, true},
  };
  for (const Case& c : cases) {
    auto delegate = std::make_shared<KRAppDelegate>();
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    window->setBackgroundColor(ui::Color::white());
    delegate->setWindow(window);
    auto box = std::make_shared<ui::View>(ui::Rect(0, 100, 40, 40));
    box->setBackgroundColor(ui::Color::red());
    window->addSubview(box);
    auto cover = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 300));
    cover->setBackgroundColor(ui::Color::black());
    cover->setHidden(!c.covered);
    window->addSubview(cover);
    if (c.restless) window->addSubview(std::make_shared<RestlessView>(ui::Rect(0, 400, 10, 10)));
    Tour tour(delegate, sandboxRoot() + QStringLiteral("/tour"));
    tour.settle(0.5);
    if (c.slideSeconds > 0) {
      ui::ViewAnimation::animateWithDuration(c.slideSeconds, [&] { box->setFrame({300, 100, 40, 40}); });
    }
    const Tour::Rest rested = tour.rest(4);
    EXPECT_EQ(rested.idle > 2, c.drawsAtRest) << c.what << ": " << rested.idle << " idle of " << rested.frames;
    window->setRootViewController(nullptr);
  }
}

}  // namespace
