/*
 * Drives draggable chat heads and a sliding banner through touches and advanced time, then checks
 * where they settle. The fixture joins a coordinator to a recording delegate, and the head helper
 * puts tagged views under that coordinator, so a pan or tap on a view comes out as a change of
 * coordinator state and as entries in the delegate's call list. Animated results are read only
 * after time has been advanced far enough. The banner test uses just the window and a shared
 * banner instance.
 */
#include "tests/Classes/chat/ChatViewsFixture.h"

#include "Classes/chat/KRChatLoveValueView.h"
#include "Libraries/chat-heads/KRDraggableView.h"
#include "Libraries/chat-heads/KRDraggingCoordinator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korrintest::chatviews::ChatViewsTestCase;

// Logs the coordinator's callbacks in arrival order, so a test can compare the whole sequence. It
// also supplies a fresh, empty screen each time one is asked for.
class Conversation : public KRDraggingCoordinatorDelegate {
 public:
  std::vector<std::string> calls;
  std::shared_ptr<ui::ViewController> draggingCoordinatorViewControllerForDraggableView(KRDraggingCoordinator&,
                                                                                        KRDraggableView&) override {
    calls.push_back("screen");
    return std::make_shared<ui::ViewController>();
  }
  void draggingCoordinatorDidOpenViewController(KRDraggingCoordinator&) override { calls.push_back("opened"); }
  void draggingCoordinatorDidHideViewController(KRDraggingCoordinator&) override { calls.push_back("hidden"); }
  void draggingCoordinatorCloseButtonPressed(KRDraggingCoordinator&) override { calls.push_back("close"); }
};

class KRChatHeadsTest : public ChatViewsTestCase {
 protected:
  // The base set-up runs first because the coordinator is built on its window. The 320-point width
  // underlies the x values expected in the tests.
  void SetUp() override {
    ChatViewsTestCase::SetUp();
    ui::Screen::mainScreen().configure({320, 568}, 2);
    coordinator = KRDraggingCoordinator::initWithWindow(window(), {0, 0, 55, 55});
    coordinator->setDelegate(conversation);
  }
  KRDraggableView::Ptr head(int tag, const ui::Point& centre) {
    auto view = KRDraggableView::draggableViewWithImage(ui::Image::imageWithColor(ui::Color::red(), {55, 55}));
    view->setTag(tag);
    view->setCenter(centre);
    view->setDelegate(coordinator);
    window()->addSubview(view);
    return view;
  }
  KRDraggingCoordinator::Ptr coordinator;
  std::shared_ptr<Conversation> conversation = std::make_shared<Conversation>();
};

TEST_F(KRChatHeadsTest, ReleasedHeadsSnapToTheNearerSideAndKeepTheirOwnPoints) {
  const ui::Rect drop = coordinator->dropArea();
  EXPECT_EQ(drop.minX(), -9);
  EXPECT_EQ(drop.maxX(), 329);
  struct Case {
    ui::Point release;
    ui::Point side;
  };
  // A head is 55 points wide, so its centre stops 27.5 inside the drop area: -9 + 27.5 = 18.5 on
  // the left, 329 - 27.5 = 301.5 on the right. A release at y 5 is lowered to the top limit, while
  // 560 is kept. The exact middle goes right.
  const double top = drop.minY() + 27.5;
  for (const Case& c : {Case{{100, 300}, {18.5, 300}}, Case{{drop.midX(), 300}, {301.5, 300}},
                        Case{{250, 5}, {301.5, top}}, Case{{30, 560}, {18.5, 560}}}) {
    SCOPED_TRACE(c.release.x);
    EXPECT_EQ(coordinator->sidePointForPoint(c.release), c.side);
  }
  // With 2 or 7 the nearer side no longer decides: x 300 goes left and x 10 goes right. Setting 0
  // afterwards restores the nearer-side rule for the drags below.
  coordinator->setSnappingEdge(2);
  EXPECT_EQ(coordinator->sidePointForPoint({300, 300}).x, 18.5);
  coordinator->setSnappingEdge(7);
  EXPECT_EQ(coordinator->sidePointForPoint({10, 300}).x, 301.5);
  coordinator->setSnappingEdge(0);

  // Two heads dragged by touches: each keeps its own side point.
  auto first = head(1, {100, 200});
  auto second = head(2, {200, 400});
  driver().pan({100, 200}, {80, 260});
  driver().pan({200, 400}, {260, 420});
  advance(1.5);
  EXPECT_EQ(coordinator->edgePointForTag(1)->x, 18.5);
  EXPECT_EQ(coordinator->edgePointForTag(2)->x, 301.5);
  EXPECT_EQ(first->center().x, 18.5);
  EXPECT_EQ(second->center().x, 301.5);
}

TEST_F(KRChatHeadsTest, ATapOpensTheConversationAndASecondTapClosesIt) {
  auto view = head(1, {100, 300});
  driver().tapAt({100, 300});
  // A still tap plays the release after the hold.
  EXPECT_EQ(view->transform(), ui::AffineTransform::makeScale(1, 1));
  EXPECT_EQ(coordinator->state(), KRDraggingCoordinator::kOpen);
  const ui::Rect area = coordinator->conversationArea();
  EXPECT_EQ(view->center(), ui::Point(area.midX() - 120, area.midY() + 5));
  ASSERT_NE(coordinator->presentedNavigationController(), nullptr);
  ASSERT_NE(coordinator->backgroundView(), nullptr);
  advance(0.7);
  EXPECT_EQ(conversation->calls, (std::vector<std::string>{"screen", "opened"}));
  EXPECT_EQ(coordinator->backgroundView()->alpha(), 1);

  // The head has moved since the first tap, so its current centre is used.
  driver().tapAt(view->center());
  advance(0.4);
  EXPECT_EQ(coordinator->state(), KRDraggingCoordinator::kSides);
  EXPECT_EQ(coordinator->presentedNavigationController(), nullptr);
  EXPECT_EQ(coordinator->backgroundView(), nullptr);
  EXPECT_EQ(conversation->calls.back(), "hidden");
  EXPECT_EQ(view->center().x, 18.5);
}

TEST_F(KRChatHeadsTest, LoveBannerSlidesInAtTheViewsWidthAndOutOnTheNextSwitch) {
  auto page = std::make_shared<ui::View>(ui::Rect{0, 0, 300, 500});
  window()->addSubview(page);
  const auto& banner = KRChatLoveValueView::shareInstance();
  KRChatLoveValueView::switchInView(page);
  EXPECT_EQ(banner->superview(), page);
  EXPECT_EQ(banner->frame(), ui::Rect(0, 64, 300, 120));
  advance(0.3);
  KRChatLoveValueView::switchInView(page);
  // Read without advancing time: the frame already holds its final value while the banner remains
  // in the page until the slide ends.
  EXPECT_EQ(banner->frame().minY(), -84);
  // Still in its view while it slides away: another switch dismisses again.
  KRChatLoveValueView::switchInView(page);
  EXPECT_EQ(banner->superview(), page);
  advance(0.3);
  EXPECT_EQ(banner->superview(), nullptr);
}

}  // namespace
