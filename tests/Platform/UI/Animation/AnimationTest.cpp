/*
 * Runs view and layer animations on a test-controlled clock and checks two values side by side:
 * the model value, which the view's own getters return and which changes at once, and the
 * presentation value, which the shared Animator works out for the current time. A typical test
 * starts an animation, moves time with advance, then compares sampled values or rendered pixels
 * and the order and flag of completions. Completions are not run inside the call that starts an
 * animation; they need advance or, where no time has to pass, drainMainQueue. Samples mostly use
 * the linear curve, so that expected values follow from plain proportion.
 */
#include "tests/support/UIDriver.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Animation/ViewAnimation.h"

#include <QColor>

#include <cmath>

namespace {

using namespace ui;
using korrintest::UITestCase;

class AnimationTest : public UITestCase {
 protected:
  // The colour is set outside an animation block, so the view starts with no animation of its own.
  // The window and the caller then both refer to the view, which is why tests that want it gone
  // must take it out of the window as well as drop the pointer.
  View::Ptr addView(const Rect& frame, const Color& color) {
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(color);
    window()->addSubview(v);
    return v;
  }
  // std::get throws if the Animator hands back another type for this property, so a type mix-up
  // fails the test instead of giving a wrong number.
  static double presentedAlpha(const View& v) {
    return std::get<double>(Animator::shared().presentationValue(*v.layer(), LayerProperty::Opacity));
  }
  static Point presentedCenter(const View& v) {
    return std::get<Point>(Animator::shared().presentationValue(*v.layer(), LayerProperty::Position));
  }
};

TEST_F(AnimationTest, ModelChangesAtOncePresentationMovesOnTheClockAndCompletionRunsAtTheEnd) {
  auto v = addView({0, 0, 100, 100}, Color::red());
  std::vector<bool> done;
  ViewAnimation::animateWithDuration(
      1.0, 0, ViewAnimationOptionCurveLinear,
      [&] {
        v->setAlpha(0.2);
        v->setCenter({150, 250});
      },
      [&](bool finished) { done.push_back(finished); });
  EXPECT_DOUBLE_EQ(v->alpha(), 0.2);
  EXPECT_EQ(v->center(), (Point{150, 250}));
  // No time has passed, so the presentation is still at the start value although the model already
  // reads 0.2.
  EXPECT_DOUBLE_EQ(presentedAlpha(*v), 1.0);

  advance(0.5);
  // Halfway on a linear curve: 1.0 + (0.2 - 1.0) * 0.5 = 0.6. The centre goes from (50, 50) to
  // (150, 250), so it is now at (100, 150).
  EXPECT_NEAR(presentedAlpha(*v), 0.6, 1e-9);
  EXPECT_NEAR(presentedCenter(*v).x, 100, 1e-9);
  EXPECT_NEAR(presentedCenter(*v).y, 150, 1e-9);
  // The rendered screen shows the presentation: red at 60 % over the black window.
  const QColor mid = window()->renderImage(1).pixelColor(60, 140);
  // 0.6 * 255 = 153. At this moment the view covers x 50 to 150 and y 100 to 200, so the pixel
  // (60, 140) lies inside it but outside both the start and the end frame; only a moving
  // presentation can colour it.
  EXPECT_NEAR(mid.red(), 153, 2);
  EXPECT_EQ(v->alpha(), 0.2) << "rendering must put the model back";
  EXPECT_TRUE(done.empty());

  advance(0.5);
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_DOUBLE_EQ(presentedAlpha(*v), 0.2);
  EXPECT_FALSE(Animator::shared().hasRunningAnimations());
}

TEST_F(AnimationTest, CompletionsRunInEndTimeOrderAndTiesInTheOrderStarted) {
  auto a = addView({0, 0, 10, 10}, Color::red());
  auto b = addView({0, 0, 10, 10}, Color::red());
  auto c = addView({0, 0, 10, 10}, Color::red());
  QStringList order;
  ViewAnimation::animateWithDuration(
      0.3, [&] { a->setAlpha(0); }, [&](bool) { order << "a"; });
  // Delay and duration add up: 0.1 + 0.1 ends at 0.2, the same moment as c below. As b was started
  // first it must complete first, and a, started before both, comes last at 0.3.
  ViewAnimation::animateWithDuration(
      0.1, 0.1, 0, [&] { b->setAlpha(0); }, [&](bool) { order << "b"; });
  ViewAnimation::animateWithDuration(
      0.2, [&] { c->setAlpha(0); }, [&](bool) { order << "c"; });
  ViewAnimation::animateWithDuration(
      0.1, [&] {}, [&](bool) { order << "empty"; });
  // Turns the queue without moving the clock, so the 0.1 duration of the empty block plays no part
  // in when it completes.
  drainMainQueue();
  EXPECT_EQ(order, (QStringList{"empty"})) << "a block that changes nothing completes on the next turn";
  advance(1);
  EXPECT_EQ(order, (QStringList{"empty", "b", "c", "a"}));
}

TEST_F(AnimationTest, ANewAnimationOfTheSamePropertyInterruptsTheOldOneAndMayStartFromTheCurrentState) {
  for (const bool fromCurrent : {false, true}) {
    SCOPED_TRACE(fromCurrent);
    auto v = addView({0, 0, 10, 10}, Color::red());
    QStringList log;
    ViewAnimation::animateWithDuration(
        1, 0, ViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); },
        [&](bool finished) { log << QString("first %1").arg(finished); });
    advance(0.5);
    ViewAnimation::animateWithDuration(
        1, 0, ViewAnimationOptionCurveLinear | (fromCurrent ? ViewAnimationOptionBeginFromCurrentState : 0u),
        [&] { v->setAlpha(1); }, [&](bool finished) { log << QString("second %1").arg(finished); });
    // Without the option the new animation starts from the old model value, the first one's end.
    EXPECT_NEAR(presentedAlpha(*v), fromCurrent ? 0.5 : 0.0, 1e-9);
    // The first animation is cut short by the second, and its completion reports false on the next
    // turn, without waiting for its own end time. The flag prints as 0 or 1.
    drainMainQueue();
    EXPECT_EQ(log, (QStringList{"first 0"}));
    advance(1);
    EXPECT_EQ(log, (QStringList{"first 0", "second 1"}));
    // Takes the view away so that the second pass starts with a fresh one.
    v->removeFromSuperview();
  }
}

TEST_F(AnimationTest, DelayShowsTheOldValueThenCurvesShapeTheProgress) {
  auto v = addView({0, 0, 10, 10}, Color::red());
  ViewAnimation::animateWithDuration(1, 0.5, ViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); });
  // Still inside the 0.5 delay, so the old value shows although the model is already 0.
  advance(0.25);
  EXPECT_DOUBLE_EQ(presentedAlpha(*v), 1.0);
  // The total is now 1.0 second: 0.5 of delay and 0.5 of the one-second run, which is half the
  // way.
  advance(0.75);
  EXPECT_NEAR(presentedAlpha(*v), 0.5, 1e-9);

  struct Case {
    AnimationCurve curve;
    double low;
    double high;
  };
  // The bounds are for progress at half time: ease-in must lag behind 0.5, ease-out must be ahead
  // of it, and the symmetric curves must hit it. All of them must still begin at 0 and end at 1,
  // or a value would jump at either end.
  for (const Case& c : {Case{AnimationCurve::Linear, 0.5, 0.5}, Case{AnimationCurve::EaseIn, 0.2, 0.4},
                        Case{AnimationCurve::EaseOut, 0.6, 0.8}, Case{AnimationCurve::EaseInOut, 0.5, 0.5}}) {
    const double mid = LayerAnimation::ease(c.curve, 0.5);
    EXPECT_GE(mid, c.low - 1e-6);
    EXPECT_LE(mid, c.high + 1e-6);
    EXPECT_NEAR(LayerAnimation::ease(c.curve, 0), 0, 1e-6);
    EXPECT_NEAR(LayerAnimation::ease(c.curve, 1), 1, 1e-6);
  }
}

TEST_F(AnimationTest, RepeatingAutoreverseRunsUntilRemovedAndThenReportsNotFinished) {
  auto v = addView({0, 0, 10, 10}, Color::red());
  std::vector<bool> done;
  ViewAnimation::animateWithDuration(
      1, 0, ViewAnimationOptionCurveLinear | ViewAnimationOptionRepeat | ViewAnimationOptionAutoreverse,
      [&] { v->setAlpha(0); }, [&](bool f) { done.push_back(f); });
  advance(0.25);
  EXPECT_NEAR(presentedAlpha(*v), 0.75, 1e-9);
  // 1.25 seconds in: the way down ended at 1.0 with alpha 0, and a quarter of the way back gives
  // 0.25.
  advance(1.0);
  EXPECT_NEAR(presentedAlpha(*v), 0.25, 1e-9) << "on its way back";
  advance(10);
  EXPECT_TRUE(done.empty());
  // Repetition has no end of its own, so removal is what finally triggers the completion, with
  // false because the animation was stopped.
  v->layer()->removeAllAnimations();
  drainMainQueue();
  EXPECT_EQ(done, std::vector<bool>{false});
}

TEST_F(AnimationTest, CompleteAtOnceRunsCompletionsInOrderOnTheNextTurn) {
  Animator::shared().setCompletesImmediately(true);
  auto v = addView({0, 0, 10, 10}, Color::red());
  QStringList order;
  ViewAnimation::animateWithDuration(
      5, [&] { v->setAlpha(0.5); }, [&](bool f) { order << QString("a%1").arg(f); });
  ViewAnimation::animateWithDuration(
      1,
      [&] {
        v->setCenter({1, 1});
      },
      [&](bool f) { order << QString("b%1").arg(f); });
  ViewAnimation::animateWithDuration(
      1, 0, ViewAnimationOptionRepeat, [&] { v->setBackgroundColor(Color::blue()); }, [&](bool) { order << "r"; });
  // Even when completing at once, the completions wait for the next turn and do not run inside the
  // starting call.
  EXPECT_TRUE(order.empty());
  EXPECT_DOUBLE_EQ(presentedAlpha(*v), 0.5);
  drainMainQueue();
  // The order is that of starting, not of duration: a asks for 5 seconds and b for 1, yet a comes
  // first. The repeating animation is expected not to report at all, so "r" is missing.
  EXPECT_EQ(order, (QStringList{"a1", "b1"}));
}

TEST_F(AnimationTest, KeyedLayerAnimationsMoveOnlyThePresentation) {
  auto v = addView({0, 0, 100, 100}, Color::red());
  auto scale = LayerAnimation::animationWithKeyPath("transform.scale");
  scale->setFromValue(1.0);
  scale->setToValue(2.0);
  scale->setDuration(1);
  scale->setCurve(AnimationCurve::Linear);
  bool stopped = false;
  scale->setCompletion([&](bool f) { stopped = f; });
  v->layer()->addAnimation(scale, "grow");
  EXPECT_EQ(v->layer()->animationForKey("grow"), scale);
  advance(0.5);
  const auto t = std::get<AffineTransform>(Animator::shared().presentationValue(*v->layer(), LayerProperty::Transform));
  // Halfway from 1 to 2 the scale is 1.5 on both axes, while the view's own transform stays the
  // identity.
  EXPECT_NEAR(t.a, 1.5, 1e-9);
  EXPECT_NEAR(t.d, 1.5, 1e-9);
  EXPECT_EQ(v->transform(), AffineTransform::identity());
  advance(0.5);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(v->layer()->animationForKey("grow"), nullptr) << "removed on completion";

  // Kept at the end value when not removed on completion.
  auto fade = LayerAnimation::animationWithKeyPath("opacity");
  fade->setToValue(0.0);
  fade->setDuration(0.3);
  // Together with the forwards fill this holds the last value: 0.7 seconds after the end the
  // presentation is still 0, though the model alpha was never touched and reads 1.
  fade->setRemovedOnCompletion(false);
  fade->setFillMode(LayerAnimation::FillMode::Forwards);
  v->layer()->addAnimation(fade, "fade");
  advance(1);
  EXPECT_DOUBLE_EQ(presentedAlpha(*v), 0.0);
  EXPECT_DOUBLE_EQ(v->alpha(), 1.0);

  auto bounce = LayerAnimation::bounce(0.5);
  // Clears the held fade first, so that the final check on running animations concerns the bounce
  // alone.
  v->layer()->removeAllAnimations();
  v->layer()->addAnimation(bounce, "bounce");
  advance(0.2);
  const auto bt =
      std::get<AffineTransform>(Animator::shared().presentationValue(*v->layer(), LayerProperty::Transform));
  EXPECT_GT(bt.a, 1.0) << "overshoots on the way";
  advance(0.3);
  EXPECT_FALSE(Animator::shared().hasRunningAnimations());
}

TEST_F(AnimationTest, CrossDissolveTransitionFadesTheOldLookAndCleansUp) {
  auto v = addView({0, 0, 100, 100}, Color::red());
  bool done = false;
  ViewAnimation::transitionWithView(
      v, 1.0, ViewAnimationOptionTransitionCrossDissolve | ViewAnimationOptionCurveLinear,
      [&] { v->setBackgroundColor(Color::blue()); }, [&](bool f) { done = f; });
  EXPECT_EQ(v->backgroundColor(), Color::blue());
  advance(0.5);
  const QColor mid = window()->renderImage(1).pixelColor(50, 50);
  // Equal parts of old red and new blue give about 127.5 in each channel.
  EXPECT_NEAR(mid.red(), 128, 3);
  EXPECT_NEAR(mid.blue(), 128, 3);
  advance(0.5);
  EXPECT_TRUE(done);
  // Nothing used for the fade may stay behind among the view's children.
  EXPECT_TRUE(v->subviews().empty());
  const QColor end = window()->renderImage(1).pixelColor(50, 50);
  EXPECT_EQ(end, QColor(0, 0, 255));

  // From one view to another: the new one takes the old one's place.
  auto other = std::make_shared<View>(Rect{0, 0, 100, 100});
  bool swapped = false;
  ViewAnimation::transitionFromView(v, other, 0.5, ViewAnimationOptionTransitionCurlUp, [&](bool) { swapped = true; });
  // The hierarchy is swapped as soon as the transition starts; only the completion waits for the
  // 0.5 seconds.
  EXPECT_EQ(other->superview(), window());
  EXPECT_EQ(v->superview(), nullptr);
  advance(0.5);
  EXPECT_TRUE(swapped);
  EXPECT_EQ(window()->subviews().size(), 1u);
}

TEST_F(AnimationTest, BeginCommitAndProgressDrivenValues) {
  auto v = addView({0, 0, 10, 10}, Color::red());
  QStringList stops;
  // Changes made between begin and commit are animated with the settings given there, and the name
  // passed here comes back as the first argument of the stop callback.
  ViewAnimation::beginAnimations("grow");
  ViewAnimation::setAnimationDuration(0.4);
  ViewAnimation::setAnimationDidStop([&](const QString& id, bool f) { stops << QString("%1 %2").arg(id).arg(f); });
  v->setFrame({0, 0, 20, 20});
  ViewAnimation::commitAnimations();
  advance(0.4);
  EXPECT_EQ(stops, QStringList{"grow 1"});

  std::vector<double> steps;
  bool finished = false;
  ViewAnimation::animateProgress(
      0.1, AnimationCurve::Linear, [&](double p) { steps.push_back(p); }, [&](bool f) { finished = f; });
  advance(0.2);
  // Asserted rather than expected, since front and back below must not be called on an empty
  // vector. Three steps mean the two ends and at least one value between them.
  ASSERT_GE(steps.size(), 3u);
  EXPECT_DOUBLE_EQ(steps.front(), 0.0);
  EXPECT_DOUBLE_EQ(steps.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  EXPECT_TRUE(finished);
}

TEST_F(AnimationTest, AnimationsOfAViewThatIsGoneStillComplete) {
  // Declared outside the inner scope because the completion writes to it after that scope has
  // closed.
  bool done = false;
  {
    auto v = addView({0, 0, 10, 10}, Color::red());
    ViewAnimation::animateWithDuration(
        0.3, [&] { v->setAlpha(0); }, [&](bool f) { done = f; });
    v->removeFromSuperview();
  }
  advance(0.3);
  EXPECT_TRUE(done);
  EXPECT_NO_FATAL_FAILURE((void)window()->renderImage());
}

TEST_F(AnimationTest, BoundsOriginAnimatesLikeAScrollOffset) {
  auto v = addView({0, 0, 100, 100}, Color::white());
  auto content = std::make_shared<View>(Rect{0, 200, 100, 100});
  content->setBackgroundColor(Color::red());
  v->addSubview(content);
  ViewAnimation::animateWithDuration(1, 0, ViewAnimationOptionCurveLinear, [&] { v->setBounds({0, 200, 100, 100}); });
  EXPECT_EQ(v->bounds().origin.y, 200);
  advance(0.5);
  const auto b = std::get<Rect>(Animator::shared().presentationValue(*v->layer(), LayerProperty::Bounds));
  // Halfway from 0 to 200 the origin is 100, so content placed at y 200 is drawn at 100, just
  // below the 100-point-high view. At the full 200 it is drawn at 0 and fills the view.
  EXPECT_NEAR(b.origin.y, 100, 1e-9);
  const QImage mid = window()->renderImage(1);
  EXPECT_EQ(mid.pixelColor(50, 20), QColor(255, 255, 255));
  EXPECT_EQ(mid.pixelColor(50, 95), QColor(255, 255, 255)) << "the content is still 100 points down";
  advance(0.5);
  EXPECT_EQ(window()->renderImage(1).pixelColor(50, 20), QColor(255, 0, 0));
}

}  // namespace
