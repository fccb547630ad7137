/*
 * Plays touches into a test window and compares the lines of text they leave behind, in order. The
 * `TouchLog` views write the touches they handle and the recognisers made by `attach` write their
 * state numbers, both into the fixture's one `log`, so a single list shows what a gesture did and
 * what the view under it was told. Time passes through `advance` and the driver's gestures, and
 * tests clear the log and let a second go by between gestures so that one does not run into the
 * next. The tests about late delivery call `TouchDelivery` directly, because there each touch
 * needs a time of its own.
 */
#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Gestures/SwipeGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Animation/ViewAnimation.h"

#include <QStringList>

namespace {

using namespace ui;
using korrintest::UITestCase;

// Records the touches it gets; passes them on when told to.
class TouchLog : public View {
 public:
  TouchLog(const Rect& frame, QString name, QStringList& log, bool handles = true)
      : View(frame), name_(std::move(name)), log_(log), handles_(handles) {}
  void touchesBegan(const TouchSet& t, const Event* e) override {
    // With `handles_` false the base class gets the call and passes the touches up the responder
    // chain. The other three phases do the same, so a whole touch ends up at the same responder.
    handles_ ? note("began", t) : View::touchesBegan(t, e);
  }
  void touchesMoved(const TouchSet& t, const Event* e) override {
    handles_ ? note("moved", t) : View::touchesMoved(t, e);
  }
  void touchesEnded(const TouchSet& t, const Event* e) override {
    handles_ ? note("ended", t) : View::touchesEnded(t, e);
  }
  void touchesCancelled(const TouchSet& t, const Event* e) override {
    handles_ ? note("cancelled", t) : View::touchesCancelled(t, e);
  }
  void routerEventWithName(const QString& name, const QVariantMap& info) override {
    if (handles_) {
      log_ << QString("%1 router %2 %3").arg(name_, name, info.value("message").toString());
    } else {
      View::routerEventWithName(name, info);
    }
  }

 private:
  // Writes name, phase, position and tap count, for the first touch of the set only. The position
  // is in this view's own points even when the touch hit a subview: a box at (50,100) notes a
  // touch at window (70,120) as 20,20.
  void note(const char* what, const TouchSet& t) {
    const Point p = t.front()->locationInView(this);
    log_ << QString("%1 %2 %3,%4 x%5").arg(name_, what).arg(p.x).arg(p.y).arg(t.front()->tapCount());
  }
  QString name_;
  // A reference to the fixture's list, shared by the views of a test, so their lines interleave in
  // the order the calls came.
  QStringList& log_;
  bool handles_;
};

// Gives each test a window holding a 200x200 `box` at (50,100) that records its touches. Subtract
// that origin from a driver position to get the coordinates expected in the log.
class GestureTest : public UITestCase {
 protected:
  QStringList log;
  std::shared_ptr<TouchLog> box;
  void SetUp() override {
    UITestCase::SetUp();
    box = std::make_shared<TouchLog>(Rect{50, 100, 200, 200}, "box", log);
    window()->addSubview(box);
  }
  template <class R>
  std::shared_ptr<R> attach(const QString& name, const View::Ptr& to = nullptr) {
    // The action writes the state as its number: 1 for began, 2 for changed, 3 for ended. A
    // discrete gesture such as a tap shows up as a single 3. Without a `to` view the recogniser
    // goes on `box`.
    auto r = std::make_shared<R>(
        [this, name](GestureRecognizer& g) { log << QString("%1 %2").arg(name).arg(int(g.state())); });
    (to ? to : View::Ptr(box))->addGestureRecognizer(r);
    return r;
  }
};

TEST_F(GestureTest, TouchesGoToTheHitViewAndUnhandledOnesClimbTheChain) {
  auto passer = std::make_shared<TouchLog>(Rect{10, 10, 50, 50}, "inner", log, false);
  // In the window this view covers (60,110) to (110,160), so the tap at (70,120) hits it and not
  // the box directly.
  box->addSubview(passer);
  auto hidden = std::make_shared<TouchLog>(Rect{100, 100, 50, 50}, "hidden", log);
  hidden->setHidden(true);
  box->addSubview(hidden);
  driver().tapAt({70, 120});   // inside the passer, which hands them up to the box
  driver().tapAt({160, 210});  // on the hidden view: the box gets them
  EXPECT_EQ(log,
            (QStringList{"box began 20,20 x1", "box ended 20,20 x1", "box began 110,110 x1", "box ended 110,110 x1"}));
  log.clear();
  // Lets the tap interval run out, so the double tap below starts counting from x1 again.
  advance(1);
  driver().doubleTapAt({100, 150});
  EXPECT_EQ(log, (QStringList{"box began 50,50 x1", "box ended 50,50 x1", "box began 50,50 x2", "box ended 50,50 x2"}));
}

TEST_F(GestureTest, RouterEventsClimbUntilAResponderHandlesThem) {
  auto middle = std::make_shared<TouchLog>(Rect{0, 0, 100, 100}, "middle", log, false);
  auto cell = std::make_shared<TouchLog>(Rect{0, 0, 10, 10}, "cell", log, false);
  box->addSubview(middle);
  middle->addSubview(cell);
  // Neither `cell` nor `middle` handles the event, so it climbs two levels and the line carries
  // the name of `box`.
  cell->routerEventWithName("kTap", {{"message", "m1"}});
  EXPECT_EQ(log, QStringList{"box router kTap m1"});
  // Off the end of the chain it is dropped.
  auto loose = std::make_shared<TouchLog>(Rect{}, "loose", log, false);
  // `loose` has no superview, so the climb ends at once. The unchanged log size shows that nothing
  // else picked the event up.
  loose->routerEventWithName("kTap", {});
  EXPECT_EQ(log.size(), 1);
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  auto single = attach<TapGestureRecognizer>("single");
  auto twice = attach<TapGestureRecognizer>("double");
  twice->setNumberOfTapsRequired(2);
  // The single tap may only be recognised once the double tap has failed, which takes the full tap
  // interval without a second touch. This is why the first tap logs nothing until the clock is
  // advanced.
  single->requireGestureRecognizerToFail(twice);

  driver().tapAt({100, 150});
  EXPECT_EQ(log.filter("single").size(), 0) << "held while a second tap may come";
  advance(TapGestureRecognizer::kTapInterval + 0.01);
  EXPECT_EQ(log.filter("single"), QStringList{"single 3"});
  EXPECT_EQ(log.filter("double").size(), 0);

  log.clear();
  advance(1);
  // Now the second tap comes in time: the double tap ends in state 3, and the single tap that
  // waited on it fails for good.
  driver().doubleTapAt({100, 150});
  advance(1);
  EXPECT_EQ(log.filter("double"), QStringList{"double 3"});
  EXPECT_EQ(log.filter("single").size(), 0);
  EXPECT_FALSE(log.contains("box ended 50,50 x2")) << "the recogniser cancelled the view's touch";
  EXPECT_TRUE(log.contains("box cancelled 50,50 x2"));
}

TEST_F(GestureTest, LongPressBeginsAfterTheMinimumDurationOnTheClock) {
  auto press = attach<LongPressGestureRecognizer>("press");
  press->setMinimumPressDuration(0.5);
  driver().touchDown({100, 150});
  // 0.49 s and then 0.51 s lie just either side of the 0.5 s minimum. No touch changes between
  // them, so the press has to begin from the clock alone.
  advance(0.49);
  EXPECT_TRUE(log.filter("press").isEmpty());
  advance(0.02);
  EXPECT_EQ(log.filter("press"), QStringList{"press 1"});
  // Once the press has begun, moving 20 points no longer fails it but reports a change.
  driver().touchMove({120, 150});
  driver().touchUp({120, 150});
  EXPECT_EQ(log.filter("press"), (QStringList{"press 1", "press 2", "press 3"}));

  // Lifting early or wandering off fails it.
  log.clear();
  advance(1);
  driver().longPressAt({100, 150}, 0.3);
  advance(1);
  // Here the finger moves 30 points before the minimum duration is up, so the press fails and the
  // second that follows cannot begin it.
  driver().touchDown({100, 150});
  driver().touchMove({100, 180});
  advance(1);
  driver().touchUp({100, 180});
  EXPECT_TRUE(log.filter("press").isEmpty());
}

TEST_F(GestureTest, PanReportsTranslationVelocityAndStates) {
  auto pan = attach<PanGestureRecognizer>("pan");
  std::vector<Point> translations;
  pan->addTarget([&](GestureRecognizer& g) { translations.push_back(pan->translationInView(box.get())); });
  // Ten steps of 10 points, with the last argument keeping the finger down so that state,
  // translation and velocity can be read mid-gesture.
  driver().pan({60, 110}, {160, 110}, 0.5, 10, false);
  EXPECT_EQ(pan->state(), GestureRecognizerState::Changed);
  EXPECT_NEAR(pan->translationInView(box.get()).x, 100, 1e-9);
  EXPECT_NEAR(pan->velocityInView(nullptr).x, 200, 1e-3) << "100 pt in 0.5 s";
  EXPECT_NEAR(pan->velocityInView(nullptr).y, 0, 1e-9);
  // Makes the present finger position the new zero: the next 10 points read as 10 and not 110.
  pan->setTranslation({0, 0}, box.get());
  driver().touchMove({170, 110});
  EXPECT_NEAR(pan->translationInView(box.get()).x, 10, 1e-9);
  driver().touchUp({170, 110});
  EXPECT_EQ(log.filter("pan").front(), "pan 1");
  EXPECT_EQ(log.filter("pan").back(), "pan 3");
  EXPECT_NEAR(translations.front().x, 10, 1e-9) << "begins once the finger has moved 10 points";
  // The pan began with the finger at window (70,110), which is 20,10 in the box. The view's touch
  // is cancelled at that point and so never sees an end.
  EXPECT_TRUE(log.contains("box cancelled 20,10 x1"));
  EXPECT_FALSE(log.filter("box ended").size());

  // Scaled views see translations in their own points.
  log.clear();
  box->setTransform(AffineTransform::makeScale(2, 2));
  advance(1);
  // The finger travels 100 points in the window, which is 50 of the box's own points at twice the
  // scale.
  driver().pan({150, 200}, {150, 300}, 0.2, 4);
  EXPECT_NEAR(translations.back().y, 50, 1e-9);
}

TEST_F(GestureTest, APansSpeedIsTheFingersByItsEventTimesHoweverLateTheLoopReachesThem) {
  auto pan = attach<PanGestureRecognizer>("pan");
  auto& delivery = TouchDelivery::forWindow(window());
  // 100 points in 0.1 s, every move reached in one burst 0.5 s later.
  const double start = fnd::Clock::now();
  delivery.touchBegan(0, {60, 110}, start);
  advance(0.5);
  // The moves carry times 0.01 s apart and 10 points each, so 1000 pt/s. The clock stands still
  // during the loop, so arrival times could not give that speed.
  for (int step = 1; step <= 10; ++step) delivery.touchMoved(0, {60.0 + 10 * step, 110}, start + 0.01 * step);
  EXPECT_NEAR(pan->velocityInView(nullptr).x, 1000, 1) << "the finger's own 1000 pt/s";
  delivery.touchEnded(0, {160, 110}, start + 0.1);
  EXPECT_NEAR(pan->velocityInView(nullptr).x, 1000, 1) << "a lift where the last move left keeps the speed";
}

// A loop busy drawing reaches a quick stroke's moves late and in one burst; the stroke is judged by the times the
// touches carry, both ways.
TEST_F(GestureTest, ASwipeIsJudgedByItsEventTimesHoweverLateTheLoopReachesThem) {
  auto swipe = attach<SwipeGestureRecognizer>("swipe");
  swipe->setDirection(SwipeGestureRecognizerDirectionDown);
  auto& delivery = TouchDelivery::forWindow(window());
  struct Case {
    const char* name;
    double strokeSeconds;  // by the touches' times
    bool reachedLate;      // the loop reaches the moves only after the stroke, else all of it at once afterwards
    bool recognised;
  };
  // Both strokes cover 120 points downwards, at 1200 pt/s and at 100 pt/s by their own times.
  // Judged by arrival, the first would look slow and the second instant, so each case would come
  // out the wrong way round.
  for (const Case& c : {Case{"quick stroke whose moves are reached 0.6 s late", 0.1, true, true},
                        Case{"slow stroke reached in one burst", 1.2, false, false}}) {
    SCOPED_TRACE(c.name);
    log.clear();
    advance(2);
    // Touches carry times no later than the loop's clock: a stroke delivered in one burst began in the past.
    const double start = c.reachedLate ? fnd::Clock::now() : fnd::Clock::now() - c.strokeSeconds;
    delivery.touchBegan(0, {150, 120}, start);
    // The clock runs between the touch down and the moves only in the late case. The slow stroke
    // is delivered without any time passing on the loop.
    if (c.reachedLate) advance(0.6);
    for (int step = 1; step <= 4; ++step) {
      delivery.touchMoved(0, {150, 120.0 + 30 * step}, start + c.strokeSeconds * step / 4);
    }
    delivery.touchEnded(0, {150, 240}, start + c.strokeSeconds);
    EXPECT_EQ(log.filter("swipe"), c.recognised ? QStringList{"swipe 3"} : QStringList{});
  }
}

TEST_F(GestureTest, SwipesRecogniseOnlyTheirDirection) {
  struct Case {
    Point to;
    const char* expected;
  };
  std::vector<std::shared_ptr<SwipeGestureRecognizer>> swipes;
  for (const auto& [name, dir] :
       std::vector<std::pair<QString, unsigned>>{{"right", SwipeGestureRecognizerDirectionRight},
                                                 {"left", SwipeGestureRecognizerDirectionLeft},
                                                 {"up", SwipeGestureRecognizerDirectionUp},
                                                 {"down", SwipeGestureRecognizerDirectionDown}}) {
    auto s = attach<SwipeGestureRecognizer>(name);
    s->setDirection(dir);
    auto d = std::make_shared<GestureRecognizerDelegate>();
    swipes.push_back(s);
  }
  // Four swipes may all watch the same touches.
  struct Together : GestureRecognizerDelegate {
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer&) override {
      return true;
    }
  };
  auto together = std::make_shared<Together>();
  // All four share one delegate that allows every pairing, so a missing line means that a swipe
  // turned the stroke down itself and was not merely shut out by another.
  for (auto& s : swipes) {
    s->setDelegate(together);
  }
  const Point c{150, 200};
  for (const Case& k :
       {Case{{230, 205}, "right 3"}, Case{{70, 195}, "left 3"}, Case{{155, 120}, "up 3"}, Case{{145, 280}, "down 3"}}) {
    log.clear();
    advance(1);
    driver().swipe(c, k.to, 0.1);
    QStringList got = log.filter(" 3");
    EXPECT_EQ(got, QStringList{k.expected});
  }
  // Too slow or on the diagonal: nothing.
  log.clear();
  advance(1);
  // 80 points in the right direction, but over two seconds.
  driver().pan(c, {230, 200}, 2.0, 10);
  advance(1);
  // 60 points both across and down, so no single direction prevails.
  driver().swipe(c, {210, 260}, 0.1);
  EXPECT_TRUE(log.filter(" 3").isEmpty());
}

TEST_F(GestureTest, PinchScalesWithTheFingersSpread) {
  auto pinch = attach<PinchGestureRecognizer>("pinch");
  double last = 0;
  // Overwritten on each action, so after the gesture it holds the scale of the last one.
  pinch->addTarget([&](GestureRecognizer&) { last = pinch->scale(); });
  driver().pinch({150, 200}, 40, 2.0);
  EXPECT_NEAR(last, 2.0, 1e-9);
  EXPECT_EQ(log.filter("pinch").back(), "pinch 3");
}

TEST_F(GestureTest, DelegateHooksAndSimultaneousRecognition) {
  // Answers the delegate's questions from plain flags, so the test can change one between pans
  // while the same recognisers stay attached.
  struct Gate : GestureRecognizerDelegate {
    bool begin = true;
    bool receive = true;
    bool together = false;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
    bool shouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer&) override {
      return together;
    }
  };
  auto gate = std::make_shared<Gate>();
  auto inner = std::make_shared<View>(Rect{0, 0, 100, 100});
  box->addSubview(inner);
  // The pans start at window (60,110), inside `inner`, so both recognisers watch the same finger:
  // one on the hit view, the other on its superview.
  auto innerPan = attach<PanGestureRecognizer>("inner", inner);
  auto outerPan = attach<PanGestureRecognizer>("outer");
  innerPan->setDelegate(gate);

  driver().pan({60, 110}, {120, 110});
  EXPECT_FALSE(log.filter("inner").isEmpty());
  EXPECT_TRUE(log.filter("outer").isEmpty()) << "the first to begin excludes the other";

  log.clear();
  // Only `innerPan` has this delegate, so consent from one side is enough for both to go on.
  gate->together = true;
  driver().pan({60, 110}, {120, 110});
  EXPECT_FALSE(log.filter("inner").isEmpty());
  EXPECT_FALSE(log.filter("outer").isEmpty());

  log.clear();
  gate->together = false;
  // The inner pan is refused at the moment it would begin, and so no longer keeps the outer one
  // out.
  gate->begin = false;
  driver().pan({60, 110}, {120, 110});
  EXPECT_TRUE(log.filter("inner").isEmpty());
  EXPECT_FALSE(log.filter("outer").isEmpty());

  log.clear();
  gate->begin = true;
  // The inner pan is not even offered the touch now, and the outer one is disabled below. `inner`
  // is a plain view that lets touches climb, so the box logs the end at 70,10.
  gate->receive = false;
  innerPan->setCancelsTouchesInView(false);
  outerPan->setEnabled(false);
  driver().pan({60, 110}, {120, 110});
  EXPECT_TRUE(log.filter("inner").isEmpty());
  EXPECT_TRUE(log.contains("box ended 70,10 x1")) << "without recognisers the view gets every phase";
}

TEST_F(GestureTest, FirstResponderMovesBetweenResponders) {
  struct Field : View {
    bool canBecomeFirstResponder() const override { return true; }
  };
  auto a = std::make_shared<Field>();
  auto b = std::make_shared<Field>();
  box->addSubview(a);
  box->addSubview(b);
  // A plain view does not accept first responder status; `Field` opts in by its override.
  EXPECT_FALSE(box->becomeFirstResponder());
  EXPECT_TRUE(a->becomeFirstResponder());
  EXPECT_TRUE(b->becomeFirstResponder());
  EXPECT_FALSE(a->isFirstResponder());
  EXPECT_EQ(window()->firstResponder(), b);
  // Taking the first responder out of the window also clears the window's record of it.
  b->removeFromSuperview();
  EXPECT_EQ(window()->firstResponder(), nullptr);
}

TEST_F(GestureTest, ControlsTurnTouchesIntoControlEvents) {
  // In the window the control covers (60,110) to (140,150). The tap at (100,130) is its centre,
  // and a drag to y = 400 leaves it far behind.
  auto control = std::make_shared<Control>(Rect{10, 10, 80, 40});
  box->addSubview(control);
  QStringList events;
  const std::vector<std::pair<unsigned, QString>> names{{ControlEventTouchDown, "down"},
                                                        {ControlEventTouchUpInside, "up-inside"},
                                                        {ControlEventTouchUpOutside, "up-outside"},
                                                        {ControlEventTouchDragExit, "exit"},
                                                        {ControlEventTouchCancel, "cancel"}};
  for (const auto& [bit, name] : names) {
    // Each target is registered for one event bit, so the order of names in `events` is the order
    // in which the control sent them.
    control->addTarget([&events, name = name](Control&) { events << name; }, bit);
  }
  driver().tapAt({100, 130});
  EXPECT_EQ(events, (QStringList{"down", "up-inside"}));
  EXPECT_TRUE(log.isEmpty()) << "a control keeps its touches";

  events.clear();
  advance(1);
  driver().pan({100, 130}, {100, 400}, 0.3, 5);
  EXPECT_EQ(events, (QStringList{"down", "exit", "up-outside"}));

  // A pan of the superview that begins takes the touch away from the control.
  events.clear();
  // The pan sits on `box`, the control's superview, and begins while the finger is still over the
  // control. The control gets a cancel and no touch-up of either kind.
  attach<PanGestureRecognizer>("pan");
  advance(1);
  driver().pan({100, 130}, {140, 130}, 0.3, 5);
  EXPECT_EQ(events, (QStringList{"down", "cancel"}));
}

TEST_F(GestureTest, AnimatingViewsTakeTouchesOnlyWhenTheAnimationAllowsIt) {
  // By default a view under animation takes no touches, so the tap leaves no line. After
  // `advance(1)` the animation is over and the same tap logs began and ended.
  ViewAnimation::animateWithDuration(1, [&] { box->setAlpha(0.5); });
  driver().tapAt({100, 150});
  EXPECT_TRUE(log.isEmpty());
  advance(1);
  driver().tapAt({100, 150});
  EXPECT_EQ(log.size(), 2);
  log.clear();
  // The option lets touches through while the animation is still running, so no advance is needed
  // before the tap.
  ViewAnimation::animateWithDuration(1, 0, ViewAnimationOptionAllowUserInteraction, [&] { box->setAlpha(1); });
  driver().tapAt({100, 150});
  EXPECT_EQ(log.size(), 2);
}

}  // namespace
