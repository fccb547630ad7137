/*
 * Drags a paging scroll view with simulated touches and checks when it asks its owner for pages. A
 * completed turn produces one request, carrying 1 or -1, and the offset then returns to the middle
 * page, so there is a neighbour on both sides again. The fixture's callback records the
 * directions, and the tests compare that record with the drags they made. Installing the callback
 * already produces a first request with direction 0.
 */
#include "Classes/memories/KRMemoryCycleScrollView.h"

#include "tests/support/UIDriver.h"

#include <vector>

namespace {

// A 375 × 400 pager whose owner hands back the same three pages and writes down each direction it is asked for.
class MemoryCycleScrollViewTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    pager = KRMemoryCycleScrollView::create(ui::Rect(0, 100, 375, 400));
    window()->addSubview(pager);
    for (int i = 0; i < 3; ++i) pages.push_back(std::make_shared<ui::View>());
    pager->setFetchAllContentViewWithDirection([this](int direction) {
      asked.push_back(direction);
      return pages;
    });
  }

  [[nodiscard]] double offset() const { return pager->scrollView()->contentOffset().x; }

  KRMemoryCycleScrollView::Ptr pager;
  std::vector<ui::View::Ptr> pages;
  std::vector<int> asked;
};

TEST_F(MemoryCycleScrollViewTest, PagingAsksOncePerPageAndComesBackToTheMiddle) {
  EXPECT_EQ(asked, std::vector<int>{0});
  EXPECT_EQ(offset(), 375);
  EXPECT_EQ(pager->scrollView()->contentSize(), ui::Size(1125, 400));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pages[i]->frame(), ui::Rect(375.0 * double(i), 0, 375, 400));

  struct Case {
    ui::Point from, to;
    double seconds;
    std::vector<int> asks;
  };
  // Dragging 240 points left in 0.15 s turns forward (1) and the mirrored drag turns back (-1).
  // The slow drags cover 80 points, less than half of the 375-point page, so they spring back and
  // ask for nothing.
  for (const Case& c : {Case{{300, 300}, {60, 300}, 0.15, {1}}, Case{{60, 300}, {300, 300}, 0.15, {-1}},
                        Case{{300, 300}, {220, 300}, 1.0, {}}, Case{{120, 300}, {200, 300}, 1.0, {}}}) {
    asked.clear();
    // Short drags stop before the finger lifts, so no speed carries them on.
    const bool flick = !c.asks.empty();
    driver().pan(c.from, c.to, c.seconds, 10, flick);
    if (!flick) {
      for (int n = 0; n < 3; ++n) {
        advance(0.1);
        driver().touchMove(c.to);
      }
      driver().touchUp(c.to);
    }
    advance(3);
    EXPECT_EQ(asked, c.asks) << c.from.x << "→" << c.to.x;
    EXPECT_EQ(offset(), 375);
    if (!c.asks.empty()) EXPECT_EQ(pager->scrollDirection(), c.asks.back());
  }
  // The same three views stay the scroll view's pages.
  for (const auto& p : pages) EXPECT_EQ(p->superview(), pager->scrollView());
}

TEST_F(MemoryCycleScrollViewTest, AHeightChangeKeepsThePageAndResizesThePages) {
  // Only the height changes here. The page width stays 375, so the middle offset still holds and
  // the pages are resized without being fetched again.
  pager->setFrame(ui::Rect(0, 100, 375, 250));
  EXPECT_EQ(offset(), 375);
  EXPECT_EQ(pager->scrollView()->frame(), ui::Rect(0, 0, 375, 250));
  EXPECT_EQ(pager->scrollView()->contentSize(), ui::Size(1125, 250));
  EXPECT_EQ(pages[2]->frame(), ui::Rect(750, 0, 375, 250));
  EXPECT_EQ(asked, std::vector<int>{0});
}

TEST_F(MemoryCycleScrollViewTest, AnyNumberOfPagesIsLaidOutButOnlyTheFirstOnesAreAdded) {
  std::vector<ui::View::Ptr> two{std::make_shared<ui::View>(), std::make_shared<ui::View>()};
  std::vector<ui::View::Ptr> later{std::make_shared<ui::View>(), std::make_shared<ui::View>(),
                                   std::make_shared<ui::View>(), std::make_shared<ui::View>()};
  int calls = 0;
  // The setter fetches at once and gets two pages; configContentViews() fetches again and gets
  // four.
  pager->setFetchAllContentViewWithDirection([&](int) { return calls++ == 0 ? two : later; });
  EXPECT_EQ(two[1]->frame(), ui::Rect(375, 0, 375, 400));
  EXPECT_EQ(two[1]->superview(), pager->scrollView());
  pager->configContentViews();
  // The fourth page lands at 3 × 375 = 1125, yet it gets no superview.
  EXPECT_EQ(later[3]->frame(), ui::Rect(1125, 0, 375, 400));
  EXPECT_FALSE(later[3]->superview());
}

}  // namespace
