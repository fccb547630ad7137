#include "tests/support/UIDriver.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Gestures/SwipeGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

// The touch delivery holds a recogniser until the fingers on it lift, which can be after the screen that owned
// it and its view went (popped, replaced, closed by another gesture). Nothing of a gesture in flight may reach a
// destroyed screen.

namespace {

using namespace ui;
using korrintest::UITestCase;

using Log = std::shared_ptr<QStringList>;

// A screen whose recogniser reaches back into it through a raw pointer: only the platform stands between a late
// action and the freed screen (the sanitizer build reports the read of log_ should one get through).
class Page : public ViewController {
 public:
  explicit Page(Log log) : log_(std::move(log)) {}
  ~Page() override { *log_ << "destroyed"; }
  void take(const std::shared_ptr<GestureRecognizer>& r) {
    r->addTarget([this](GestureRecognizer& g) { *log_ << QString("action %1").arg(int(g.state())); });
    view()->addGestureRecognizer(r);
  }

 private:
  Log log_;
};

// One of the same recognisers owned by an object that is not its view: the view outlives it.
class Owner {
 public:
  explicit Owner(Log log) : log_(std::move(log)) {}
  ~Owner() { *log_ << "destroyed"; }
  void act(GestureRecognizer& g) { *log_ << QString("action %1").arg(int(g.state())); }

 private:
  Log log_;
};

struct Case {
  const char* name;
  std::function<std::shared_ptr<GestureRecognizer>()> make;
  // The gesture up to the destruction, and its rest.
  std::function<void(korrintest::UIDriver&)> before;
  std::function<void(korrintest::UIDriver&)> after;
  // Whether the gesture has spoken before the destruction (a continuous gesture under way).
  bool begun;
};

// Virtual time, as the driver's own gestures take it.
void wait(double seconds) { fnd::RunLoop::main().advance(seconds); }

void step(korrintest::UIDriver& d, const Point& p, int finger = 0) {
  wait(0.02);
  d.touchMove(p, finger);
}

std::vector<Case> cases() {
  return {
      {"tap", [] { return std::make_shared<TapGestureRecognizer>(); },
       [](auto& d) { d.touchDown({100, 200}); },
       [](auto& d) {
         wait(0.05);
         d.touchUp({100, 200});
       },
       false},
      {"double tap", [] {
         auto r = std::make_shared<TapGestureRecognizer>();
         r->setNumberOfTapsRequired(2);
         return r;
       },
       [](auto& d) {
         d.tapAt({100, 200});
         wait(0.1);
         d.touchDown({100, 200});
       },
       [](auto& d) {
         wait(0.05);
         d.touchUp({100, 200});
       },
       false},
      {"long press held", [] { return std::make_shared<LongPressGestureRecognizer>(); },
       [](auto& d) { d.touchDown({100, 200}); },
       // The hold runs out on the clock, with no touch change to carry it.
       [](auto& d) {
         wait(1.5);
         d.touchUp({100, 200});
       },
       false},
      {"long press under way", [] { return std::make_shared<LongPressGestureRecognizer>(); },
       [](auto& d) {
         d.touchDown({100, 200});
         wait(1.0);
       },
       [](auto& d) {
         step(d, {102, 201});
         d.touchUp({102, 201});
       },
       true},
      {"pan", [] { return std::make_shared<PanGestureRecognizer>(); },
       [](auto& d) {
         d.touchDown({100, 200});
         for (int i = 1; i <= 5; ++i) step(d, {100 + 10.0 * i, 200});
       },
       [](auto& d) {
         for (int i = 6; i <= 10; ++i) step(d, {100 + 10.0 * i, 200});
         d.touchUp({200, 200});
       },
       true},
      {"pinch", [] { return std::make_shared<PinchGestureRecognizer>(); },
       [](auto& d) {
         d.touchDown({150, 300}, 0);
         d.touchDown({210, 300}, 1);
         for (int i = 1; i <= 5; ++i) {
           step(d, {150 - 8.0 * i, 300}, 0);
           step(d, {210 + 8.0 * i, 300}, 1);
         }
       },
       [](auto& d) {
         for (int i = 6; i <= 10; ++i) {
           step(d, {150 - 8.0 * i, 300}, 0);
           step(d, {210 + 8.0 * i, 300}, 1);
         }
         d.touchUp({70, 300}, 0);
         d.touchUp({290, 300}, 1);
       },
       true},
      {"swipe", [] { return std::make_shared<SwipeGestureRecognizer>(); },
       [](auto& d) {
         d.touchDown({60, 200});
         step(d, {70, 200});
       },
       [](auto& d) {
         step(d, {160, 200});
         step(d, {260, 200});
         d.touchUp({260, 200});
       },
       false},
  };
}

// What the log held after the destruction.
QStringList after(const QStringList& log) {
  const auto at = log.indexOf("destroyed");
  return at < 0 ? QStringList{"never destroyed"} : log.mid(at + 1);
}

class DestroyedMidGestureTest : public UITestCase {
 protected:
  // A tap on a view of the window still recognises: the delivery is not stuck on the dead gesture.
  void expectDeliveryGoesOn() {
    auto other = std::make_shared<View>(Rect(0, 0, 320, 480));
    window()->addSubview(other);
    int taps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&taps](GestureRecognizer&) { ++taps; });
    other->addGestureRecognizer(tap);
    advance(1);
    driver().tapAt({100, 200});
    advance(1);
    EXPECT_EQ(taps, 1);
    other->removeFromSuperview();
  }
};

TEST_F(DestroyedMidGestureTest, AScreenDestroyedDuringEachKindOfGestureHearsNothingMore) {
  for (const auto& c : cases()) {
    for (const bool destroy : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (destroy ? ", destroyed" : ", kept"));
      const auto log = std::make_shared<QStringList>();
      auto page = std::make_shared<Page>(log);
      page->view()->setFrame(window()->bounds());
      window()->addSubview(page->view());
      page->take(c.make());

      c.before(driver());
      EXPECT_EQ(!log->isEmpty(), c.begun) << log->join(", ").toStdString();
      const auto heard = log->size();
      if (destroy) {
        page->view()->removeFromSuperview();
        page.reset();
      }
      c.after(driver());
      advance(1);
      if (destroy) {
        EXPECT_EQ(after(*log), QStringList()) << log->join(", ").toStdString();
      } else {
        // The rest of the gesture speaks to a screen that stays: the case is one that would reach it.
        EXPECT_GT(log->size(), heard);
        page->view()->removeFromSuperview();
      }
      expectDeliveryGoesOn();
    }
  }
}

TEST_F(DestroyedMidGestureTest, AnOwnerThatGoesBeforeItsViewHearsNothingMore) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto log = std::make_shared<QStringList>();
    auto owner = std::make_shared<Owner>(log);
    auto view = std::make_shared<View>(window()->bounds());
    window()->addSubview(view);
    auto r = c.make();
    r->addTarget(owner, &Owner::act);
    view->addGestureRecognizer(r);

    c.before(driver());
    EXPECT_EQ(!log->isEmpty(), c.begun) << log->join(", ").toStdString();
    owner.reset();
    c.after(driver());
    advance(1);
    EXPECT_EQ(after(*log), QStringList()) << log->join(", ").toStdString();
    view->removeFromSuperview();
  }
}

TEST_F(DestroyedMidGestureTest, ARecogniserTakenOffItsViewMidPanStopsSpeaking) {
  QStringList log;
  auto view = std::make_shared<View>(window()->bounds());
  window()->addSubview(view);
  auto pan = std::make_shared<PanGestureRecognizer>([&log](GestureRecognizer& g) { log << QString::number(int(g.state())); });
  view->addGestureRecognizer(pan);
  driver().touchDown({100, 200});
  for (int i = 1; i <= 5; ++i) step(driver(), {100 + 10.0 * i, 200});
  ASSERT_FALSE(log.isEmpty());
  const auto heard = log.size();
  view->removeGestureRecognizer(pan);
  step(driver(), {170, 200});
  driver().touchUp({170, 200});
  advance(1);
  EXPECT_EQ(log.size(), heard);
}

}  // namespace
