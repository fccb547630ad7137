/*
 * Drives a scroll view with scripted drags, flings, zooms and animated changes, and checks where
 * it comes to rest and which delegate calls it made. Gestures go straight into calls such as
 * beginDragging, dragBy and endDragging, and advance() moves time on, so the results don't depend
 * on real timing. A recorder set as delegate writes the calls down as text, and can also redirect
 * a fling or supply the view to zoom. Drag distances follow the finger while velocities follow the
 * offset, so an upward fling has a negative drag and a positive velocity.
 */
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Lists/ScrollView.h"

#include "tests/support/TestCase.h"

#include <QStringList>

using namespace ui;

namespace {

class Recorder : public ScrollViewDelegate {
 public:
  QStringList calls;
  // When set, replaces the resting point that the scroll view proposes at the end of a drag.
  std::optional<Point> retarget;
  View::Ptr zoom;
  void scrollViewDidScroll(ScrollView&) override {
    // Folds a run of scroll calls into one entry, so the expected lists don't depend on how many
    // steps a movement takes.
    if (calls.isEmpty() || calls.last() != "scroll") {
      calls << "scroll";
    }
  }
  void scrollViewWillBeginDragging(ScrollView&) override { calls << "willBeginDragging"; }
  void scrollViewWillEndDragging(ScrollView&, const Point& v, Point* target) override {
    // Logged before the retarget, so the entry shows the scroll view's own proposal.
    calls << QString("willEndDragging %1,%2").arg(target->x).arg(target->y);
    if (retarget) {
      *target = *retarget;
    }
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    calls << QString("didEndDragging %1").arg(decelerate);
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { calls << "willBeginDecelerating"; }
  void scrollViewDidEndDecelerating(ScrollView&) override { calls << "didEndDecelerating"; }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls << "didEndScrollingAnimation"; }
  View::Ptr viewForZoomingInScrollView(ScrollView&) override { return zoom; }
  void scrollViewWillBeginZooming(ScrollView&, const View::Ptr&) override { calls << "willBeginZooming"; }
  void scrollViewDidEndZooming(ScrollView&, const View::Ptr&, double scale) override {
    calls << QString("didEndZooming %1").arg(scale);
  }
};

class ScrollViewTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
    // A 480-point view on 2000 points of content can scroll down to 2000 - 480 = 1520.
    scroll->setContentSize({320, 2000});
    // Set last, so nothing from the setup reaches the recorder.
    scroll->setDelegate(recorder);
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  ScrollView::Ptr scroll;
};

TEST_F(ScrollViewTest, DragAndFlingComeInAFingersOrderAndDecelerateDeterministically) {
  scroll->beginDragging();
  scroll->dragBy({0, -100});
  EXPECT_EQ(scroll->contentOffset(), Point(0, 100));
  EXPECT_TRUE(scroll->isDragging());
  scroll->endDragging({0, 1000});
  // 1000 pt/s at the normal rate travels v * d / (1 - d) / 1000 = 499 points.
  EXPECT_EQ(recorder->calls, QStringList({"willBeginDragging", "scroll", "willEndDragging 0,599", "didEndDragging 1",
                                          "willBeginDecelerating"}));
  EXPECT_TRUE(scroll->isDecelerating());
  advance(1.0);
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_GT(scroll->contentOffset().y, 450);
  advance(3.0);
  EXPECT_FALSE(scroll->isDecelerating());
  // The target is the 100 points dragged plus 499 of glide. It is compared with a tolerance
  // because the rate fraction isn't exact in floating point.
  EXPECT_NEAR(scroll->contentOffset().y, 599, 1e-9);
  EXPECT_EQ(recorder->calls.last(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, AnOffsetSetUnderAFingerIsWhereTheFingerGoesOnFrom) {
  scroll->setContentOffset({0, 300});
  scroll->beginDragging();
  scroll->dragBy({0, 50});
  EXPECT_EQ(scroll->contentOffset(), Point(0, 250));
  // Rows put in above: the list keeps what was read in place, and the next move goes on from there.
  scroll->setContentOffset({0, 1250});
  // Measured from where the drag began, this move would give 300 - 50 - 20 = 230 and throw the
  // list back; counted from the new offset it gives 1230.
  scroll->dragBy({0, 20});
  EXPECT_EQ(scroll->contentOffset(), Point(0, 1230));
  scroll->endDragging({0, 0});
}

TEST_F(ScrollViewTest, RubberBandPastAnEdgeAndBounceBack) {
  scroll->setContentInset({-64, 0, 0, 0});
  // The smallest offset is the top inset negated, so an inset of -64 moves the top edge to 64.
  EXPECT_EQ(scroll->minimumContentOffset(), Point(0, 64));
  scroll->setContentOffset({0, 64});
  scroll->beginDragging();
  scroll->dragBy({0, 100});  // pulled down past the top: half the distance
  // The pull of 100 counts as 50: 64 - 50 = 14.
  EXPECT_EQ(scroll->contentOffset(), Point(0, 14));
  scroll->endDragging({0, 0});
  // Released at zero speed it still decelerates, because the offset has to return to the edge.
  EXPECT_TRUE(scroll->isDecelerating());
  advance(0.5);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 64));

  scroll->setBounces(false);
  scroll->beginDragging();
  scroll->dragBy({0, 100});
  EXPECT_EQ(scroll->contentOffset(), Point(0, 64));
}

TEST_F(ScrollViewTest, DelegateRetargetsAndStillStaysInRange) {
  recorder->retarget = Point(0, 5000);
  scroll->flick({0, -10}, {0, 100});
  advance(2.0);
  // The delegate asks for 5000, but the target is held to the last valid offset, 1520.
  EXPECT_EQ(scroll->contentOffset(), Point(0, 1520));
}

TEST_F(ScrollViewTest, ReleaseWithoutMovementDoesNotDecelerate) {
  scroll->beginDragging();
  scroll->dragBy({0, -50});
  scroll->endDragging({0, 0});
  // With no speed and an offset inside the range there is nothing left to run, so the delegate is
  // told 0.
  EXPECT_EQ(recorder->calls.last(), "didEndDragging 0");
  EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, PagingPicksThePageInTheDirectionOfTheFling) {
  scroll->setContentSize({320 * 5, 480});
  scroll->setPagingEnabled(true);
  struct Case {
    double start, drag, velocity, page;
  };
  // Without speed the nearest page wins: 100 of 320 goes back to 0, 200 goes on to 1. With speed
  // its direction decides, however slow: from 639.5 a velocity of -1 goes to page 1, although page
  // 2 is half a point away. The last case starts on the last page and can't go past it.
  for (const Case c : {Case{0, -100, 0, 0}, Case{0, -200, 0, 1}, Case{0, -30, 300, 1}, Case{640, 30, -300, 1},
                       Case{640, 0.5, -1, 1}, Case{1280, -400, 5000, 4}}) {
    scroll->setContentOffset({c.start, 0});
    scroll->flick({c.drag, 0}, {c.velocity, 0});
    advance(1.0);
    EXPECT_EQ(scroll->contentOffset().x, c.page * 320) << c.start << " " << c.drag << " " << c.velocity;
  }
}

TEST_F(ScrollViewTest, DirectionalLockKeepsTheFirstAxis) {
  scroll->setContentSize({1000, 2000});
  scroll->setDirectionalLockEnabled(true);
  scroll->beginDragging();
  scroll->dragBy({-30, -10});
  // The first move was mainly sideways and locked the drag to x, so this one adds only its 10
  // points, although it is mainly vertical.
  scroll->dragBy({-10, -50});
  EXPECT_EQ(scroll->contentOffset(), Point(40, 0));
}

TEST_F(ScrollViewTest, AnimatedOffsetEndsWithItsCallAndInsetsAnimate) {
  scroll->setContentOffset({0, 300}, true);
  advance(0.1);
  EXPECT_GT(scroll->contentOffset().y, 0);
  EXPECT_LT(scroll->contentOffset().y, 300);
  advance(0.3);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 300));
  EXPECT_EQ(recorder->calls.last(), "didEndScrollingAnimation");

  QStringList seen;
  const auto id =
      scroll->addObserver("contentInset", [&](ScrollView& s) { seen << QString::number(s.contentInset().top); });
  scroll->setContentInset({60, 0, 0, 0}, true);
  advance(0.5);
  EXPECT_EQ(scroll->contentInset().top, 60);
  // More than two values show that the inset passed through steps instead of jumping to 60.
  EXPECT_GT(seen.size(), 2);
  EXPECT_EQ(seen.last(), "60");
  // The observer writes into a local list while the scroll view belongs to the fixture and
  // outlives it, so it is removed before the test ends. The next change proves that it no longer
  // fires.
  scroll->removeObserver(id);
  scroll->setContentInset({0, 0, 0, 0});
  EXPECT_EQ(seen.last(), "60");
}

TEST_F(ScrollViewTest, ZoomMathsKeepsPointsAndLimits) {
  recorder->zoom = std::make_shared<View>(Rect(0, 0, 320, 480));
  scroll->addSubview(recorder->zoom);
  scroll->setContentSize({320, 480});
  scroll->setMinimumZoomScale(1);
  scroll->setMaximumZoomScale(3);

  scroll->setZoomScale(2);
  EXPECT_EQ(scroll->contentSize(), Size(640, 960));
  // The middle of the view, (160, 240), lies at (320, 480) after doubling; taking off half the
  // view gives the offset.
  EXPECT_EQ(scroll->contentOffset(), Point(160, 240));  // the centre stays the centre
  EXPECT_EQ(recorder->zoom->frame(), Rect(0, 0, 640, 960));

  scroll->setZoomScale(10);
  EXPECT_EQ(scroll->zoomScale(), 3);

  scroll->setZoomScale(1);
  // Filling the view with this rect would take a scale of 320 / 80 = 4, which is cut to 3. Its
  // centre (120, 180) is still brought to the middle of the view.
  scroll->zoomToRect({80, 120, 80, 120}, false);
  EXPECT_EQ(scroll->zoomScale(), 3);
  EXPECT_EQ(scroll->contentOffset(), Point(120 * 3 - 160, 180 * 3 - 240));

  // A pinch past the maximum springs back on release.
  scroll->setZoomScale(1);
  // Drops the calls of the earlier zooms, so that the first entry checked below belongs to this
  // pinch.
  recorder->calls.clear();
  scroll->beginZooming();
  // During a pinch the scale may pass the maximum, unlike with setZoomScale, which stopped at 3
  // above. The end is reported with the scale after the spring back, 3 and not 4.
  scroll->zoomBy(4, {0, 0});
  EXPECT_EQ(scroll->zoomScale(), 4);
  scroll->endZooming();
  advance(0.5);
  EXPECT_EQ(scroll->zoomScale(), 3);
  EXPECT_EQ(recorder->calls.first(), "willBeginZooming");
  EXPECT_EQ(recorder->calls.last(), "didEndZooming 3");
}

TEST_F(ScrollViewTest, ScrollToTopAsksTheDelegate) {
  scroll->setContentInset({64, 0, 0, 0});
  scroll->setContentOffset({0, 500});
  EXPECT_TRUE(scroll->scrollToTop());
  advance(0.5);
  // The top lies at minus the inset, -64, not at 0.
  EXPECT_EQ(scroll->contentOffset(), Point(0, -64));
  scroll->setScrollsToTop(false);
  EXPECT_FALSE(scroll->scrollToTop());
}

}  // namespace

namespace {

TEST_F(ScrollViewTest, AnimationsSwitchedToFinishAtOnceLandOnTheNextTurn) {
  // The animator is shared beyond this fixture, so the last line switches it back; otherwise later
  // tests in the same process would run with it on.
  ui::Animator::shared().setCompletesImmediately(true);
  scroll->setContentOffset({0, 300}, true);
  // Even now the end comes through the main queue, not inside the call that starts the animation,
  // so the queue is drained before checking.
  drainMainQueue();
  EXPECT_EQ(scroll->contentOffset(), Point(0, 300));
  EXPECT_EQ(recorder->calls.last(), "didEndScrollingAnimation");
  scroll->flick({0, -10}, {0, 1000});
  drainMainQueue();
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_EQ(recorder->calls.last(), "didEndDecelerating");
  ui::Animator::shared().setCompletesImmediately(false);
}

}  // namespace
