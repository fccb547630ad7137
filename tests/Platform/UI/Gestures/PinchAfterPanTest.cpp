#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Lists/ScrollView.h"

#include "tests/support/UIDriver.h"

#include <QStringList>

using namespace ui;

namespace {

class PinchAfterPanTest : public korrintest::UITestCase {};

class Log : public ScrollViewDelegate {
 public:
  QStringList calls;
  View::Ptr zoom;
  View::Ptr viewForZoomingInScrollView(ScrollView&) override { return zoom; }
  void scrollViewWillBeginDragging(ScrollView&) override { calls << "willBeginDragging"; }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    calls << QString("didEndDragging %1").arg(decelerate);
  }
  void scrollViewWillBeginZooming(ScrollView& s, const View::Ptr&) override {
    calls << "willBeginZooming";
    offsetAtZoom = s.contentOffset();
  }
  Point offsetAtZoom;
  void scrollViewDidEndZooming(ScrollView&, const View::Ptr&, double scale) override {
    calls << QString("didEndZooming %1").arg(scale);
  }
};

// The zoomed content, counting the touches it is given.
class Page : public View {
 public:
  using View::View;
  QStringList touches;
  void touchesBegan(const TouchSet& t, const Event*) override { touches << QString("began %1").arg(t.size()); }
  void touchesCancelled(const TouchSet& t, const Event*) override { touches << QString("cancelled %1").arg(t.size()); }
};

// One finger scrolls, a second one lands and the two pinch: the zoom takes over from the running scroll in the
// window's own touch delivery.
TEST_F(PinchAfterPanTest, ASecondFingerTurnsARunningScrollIntoAZoom) {
  auto log = std::make_shared<Log>();
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
  auto page = std::make_shared<Page>(Rect(0, 0, 320, 960));
  log->zoom = page;
  scroll->addSubview(page);
  scroll->setContentSize({320, 960});
  scroll->setDelegate(log);
  scroll->setMaximumZoomScale(3);
  window()->addSubview(scroll);
  auto& d = driver();

  // Finger 0 drags the page up by 60.
  d.touchDown({160, 300}, 0);
  for (int i = 1; i <= 6; ++i) {
    advance(0.02);
    d.touchMove({160, 300.0 - 10 * i}, 0);
  }
  ASSERT_TRUE(scroll->isDragging());
  EXPECT_EQ(scroll->contentOffset(), Point(0, 60));
  EXPECT_EQ(scroll->panGestureRecognizer()->state(), GestureRecognizerState::Changed);
  EXPECT_EQ(scroll->pinchGestureRecognizer()->state(), GestureRecognizerState::Possible);

  // Finger 1 lands 100 below it; the two spread to 200: twice the scale around where the fingers met, and the
  // drag ended in place without a fling.
  d.touchDown({160, 340}, 1);
  for (int i = 1; i <= 10; ++i) {
    advance(0.02);
    d.touchMove({160, 240.0 - 5 * i}, 0);
    d.touchMove({160, 340.0 + 5 * i}, 1);
  }
  EXPECT_TRUE(scroll->isZooming());
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_NEAR(scroll->zoomScale(), 2, 1e-6);
  // The content under the fingers' centre (160, 290) as the zoom began is under it still, at twice the scale
  // (the first finger's first move scrolled a little before the pinch was recognised).
  EXPECT_NEAR(log->offsetAtZoom.y, 60, 5);
  EXPECT_NEAR(scroll->contentOffset().x, 160, 1e-6);
  EXPECT_NEAR(scroll->contentOffset().y, (log->offsetAtZoom.y + 290) * 2 - 290, 1e-6);
  EXPECT_EQ(log->calls, QStringList({"willBeginDragging", "didEndDragging 0", "willBeginZooming"}));

  // Lifting finger 1 ends the zoom; finger 0 left over scrolls on from there, without a jump.
  d.touchUp({160, 390}, 1);
  EXPECT_FALSE(scroll->isZooming());
  const Point before = scroll->contentOffset();
  for (int i = 1; i <= 5; ++i) {
    advance(0.02);
    d.touchMove({160, 190.0 - 10 * i}, 0);
  }
  EXPECT_NEAR(scroll->contentOffset().y - before.y, 50, 1e-6);
  EXPECT_EQ(scroll->contentOffset().x, before.x);
  d.touchUp({160, 140}, 0);
  EXPECT_EQ(log->calls, QStringList({"willBeginDragging", "didEndDragging 0", "willBeginZooming", "didEndZooming 2",
                                     "willBeginDragging", "didEndDragging 1"}));

  // The page saw the first finger until the scroll took it, and never the second.
  EXPECT_EQ(page->touches, QStringList({"began 1", "cancelled 1"}));
}

// Both fingers lifting together end the zoom and leave nothing to scroll; past the maximum it springs back.
TEST_F(PinchAfterPanTest, ZoomPastTheMaximumAfterAScrollSpringsBackAndStaysPut) {
  auto log = std::make_shared<Log>();
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
  log->zoom = std::make_shared<View>(Rect(0, 0, 320, 960));
  scroll->addSubview(log->zoom);
  scroll->setContentSize({320, 960});
  scroll->setDelegate(log);
  scroll->setMaximumZoomScale(2);
  window()->addSubview(scroll);
  auto& d = driver();
  d.pan({160, 300}, {160, 250}, 0.2, 5, false);
  d.touchDown({160, 300}, 1);
  for (int i = 1; i <= 10; ++i) {
    advance(0.02);
    d.touchMove({160, 250.0 - 10 * i}, 0);
    d.touchMove({160, 300.0 + 10 * i}, 1);
  }
  EXPECT_GT(scroll->zoomScale(), 2);
  d.touchUp({160, 150}, 0);
  d.touchUp({160, 400}, 1);
  EXPECT_TRUE(d.runUntil([&] { return !log->calls.isEmpty() && log->calls.last().startsWith("didEndZooming"); }));
  EXPECT_NEAR(scroll->zoomScale(), 2, 1e-6);
  EXPECT_EQ(log->calls, QStringList({"willBeginDragging", "didEndDragging 0", "willBeginZooming", "didEndZooming 2"}));
  EXPECT_FALSE(scroll->isDragging());
}

}  // namespace
