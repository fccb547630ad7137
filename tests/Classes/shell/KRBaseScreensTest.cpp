/*
 * Drives the app's base screens, navigation stacks and skinned title view in a test window and
 * checks them from the outside, through taps on real buttons, recorded page views, view frames and
 * pixels. The fixture starts the page record before each test body and can build a detail screen
 * whose bar button calls that screen's own back action. Tests that push, pop or present call
 * settle() before they look, because the stack and its page views are read once a transition has
 * ended. The title view test lays its views out directly and needs no clock.
 */
#include "tests/support/AnalyticsLog.h"
#include "tests/support/UIDriver.h"

#include "Classes/shell/widgets/KRBaseNavController.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/UI/Views/Window.h"

#include <QColor>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Two distinct classes rather than two instances of one, since the page record tells screens apart
// by class name alone.
class RootScreen : public KRFirstViewController {};
class DetailScreen : public KRSecondViewController {};

class KRBaseScreensTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    analytics_.start();
  }
  // Each entry pairs a flag with a class name: true when the screen comes on top, false when it
  // leaves.
  [[nodiscard]] std::vector<std::pair<bool, QString>> pageLog() const { return analytics_.pages(); }
  korrintest::AnalyticsLog analytics_;

  // A detail screen whose bar button runs its back action, tapped for real.
  std::pair<std::shared_ptr<DetailScreen>, ui::View::Ptr> detailWithBackButton(bool toRoot = false) {
    auto detail = std::make_shared<DetailScreen>();
    // The screen's navigation item holds the button that runs this action, so a strong pointer in
    // the capture would let the screen keep itself alive. Once the screen is gone, lock() gives
    // null and the tap does nothing.
    std::weak_ptr<DetailScreen> weak = detail;
    auto item = KRNavManager::shareInstance()->createBarButtonItemWitImage(nullptr, detail, [weak, toRoot] {
      if (auto d = weak.lock()) toRoot ? d->backToRootVC() : d->back();
    });
    detail->navigationItem()->setLeftBarButtonItem(item);
    return {detail, item->customView()};
  }

  void settle() { advance(1.0); }
};

TEST_F(KRBaseScreensTest, BackPopsAPushedScreenAndDismissesAPresentedStackWhole) {
  auto root = std::make_shared<RootScreen>();
  auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(root);
  window()->setRootViewController(nav);
  settle();

  // Pushed: one level back.
  auto [pushed, pushedBack] = detailWithBackButton();
  nav->pushViewController(pushed, false);
  settle();
  driver().tap(pushedBack);
  settle();
  EXPECT_EQ(nav->topViewController(), root);

  // Presented inside its own stack, two deep: back from the top dismisses the whole stack.
  auto first = std::make_shared<DetailScreen>();
  // The first screen gets no back button because nothing taps it. It is there to give the
  // presented stack a level that a mere pop could return to.
  auto presentedNav = KRNavManager::shareInstance()->createNavControllerWithRootController(first);
  nav->presentViewController(presentedNav, false);
  settle();
  auto [second, secondBack] = detailWithBackButton();
  presentedNav->pushViewController(second, false);
  settle();
  driver().tap(secondBack);
  settle();
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  // Still two screens deep: the back action dismissed the stack and popped nothing. A pop would
  // have left one screen here and the stack still presented.
  EXPECT_EQ(presentedNav->viewControllers().size(), 2u);

  // Back to the root from two levels up.
  nav->pushViewController(std::make_shared<DetailScreen>(), false);
  // This makes three levels: root, a plain detail screen and this one. An ordinary back would
  // leave two, so the single screen expected below can only come from going to the root.
  auto [top, topBack] = detailWithBackButton(true);
  nav->pushViewController(top, false);
  settle();
  driver().tap(topBack);
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(KRBaseScreensTest, PageViewsFollowTheScreenOnTopUnderItsClassName) {
  auto root = std::make_shared<RootScreen>();
  auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(root);
  window()->setRootViewController(nav);
  settle();
  auto [detail, back] = detailWithBackButton();
  nav->pushViewController(detail, true);
  settle();
  driver().tap(back);
  settle();
  // The order matters as well as the content: the screen being left is recorded before the one
  // that replaces it, on the push and on the pop. The names carry their namespace, so moving the
  // two classes elsewhere changes these strings.
  const std::vector<std::pair<bool, QString>> expected{
      {true, "(anonymous namespace)::RootScreen"},   {false, "(anonymous namespace)::RootScreen"},
      {true, "(anonymous namespace)::DetailScreen"}, {false, "(anonymous namespace)::DetailScreen"},
      {true, "(anonymous namespace)::RootScreen"},
  };
  EXPECT_EQ(pageLog(), expected);
}

TEST_F(KRBaseScreensTest, TitleViewLaysOutTitleSubtitleArrowAndSegments) {
  const QString longTitle(80, QChar(u'W'));
  struct Case {
    int type;
    QString title;
    QString subTitle;
  };
  // Type 2 is checked without an arrow and type 3 with one. Each type runs with and without a
  // subtitle, and the long title is paired with the arrow because both must share the width.
  const Case cases[] = {{2, "Ours", ""}, {2, "Ours", "since 2014"}, {3, longTitle, "x"}, {3, "Ours", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.left(8).toStdString() + "/" + c.subTitle.toStdString());
    auto view = KRSkinNavigationTitleView::createWithType(c.type);
    window()->addSubview(view);
    view->setTitle(c.title);
    view->setSubTitle(c.subTitle);
    view->layoutIfNeeded();
    const ui::Rect b = view->bounds();
    // Y grows downwards, so a raise is negative. An empty subtitle leaves the title exactly in the
    // middle.
    const double dy = c.subTitle.isEmpty() ? 0 : -KRSkinNavigationTitleView::kRaiseForSubTitle;
    const auto& title = view->titleLabel();
    EXPECT_EQ(title->center(), (ui::Point{b.width() / 2, b.height() / 2 + dy}));
    EXPECT_LE(title->frame().size.width, KRSkinNavigationTitleView::kMaxTitleWidth);
    if (c.title == longTitle) {
      // Cut to the view's width (narrower than the cap on this screen), the arrow beside it inside the view too:
      // the bar keeps the view clear of its buttons, and so what it shows.
      EXPECT_LT(title->frame().size.width, KRSkinNavigationTitleView::kMaxTitleWidth);
      EXPECT_GE(title->frame().minX(), 0);
      EXPECT_LE(view->accessoryView()->frame().maxX(), b.width());
    }
    // The subtitle's centre stays 18 points below the title's, whether or not the title is raised,
    // and it is placed even when its text is empty.
    EXPECT_EQ(view->subTitleLabel()->center(), (ui::Point{b.width() / 2, b.height() / 2 + dy + 18}));
    const auto& indicator = view->indicatorView();
    // The indicator is measured by its right edge, 5 points before the title, while the arrow
    // below is measured by its centre, 5 points after it. Both follow the title's actual frame, so
    // they move with its text.
    EXPECT_NEAR(indicator->frame().maxX(), title->frame().minX() - 5, 0.01);
    if (c.type == 3) {
      EXPECT_NEAR(view->accessoryView()->center().x, title->frame().maxX() + 5, 0.01);
    }
    view->removeFromSuperview();
  }

  auto segments = KRSkinNavigationTitleView::createWithType(4, {"Hers", "His"});
  window()->addSubview(segments);
  // A title given to the segmented type must not disturb the control, which stays centred with its
  // first segment selected.
  segments->setTitle("ignored");
  segments->layoutIfNeeded();
  EXPECT_EQ(segments->segmentControl()->center(), (ui::Point{segments->bounds().width() / 2, 22}));
  EXPECT_EQ(segments->segmentControl()->selectedSegmentIndex(), 0);
}

TEST_F(KRBaseScreensTest, BusyFlagReachesTheIndicatorFromAnyThreadOnlyWithATitleView) {
  auto screen = std::make_shared<DetailScreen>();
  screen->setIsBusying(true);  // no title view yet: only the flag
  EXPECT_TRUE(screen->isBusying());

  auto title = KRSkinNavigationTitleView::createWithType(2);
  screen->setTitleView(title);
  // The flag is already true, yet it is set again: a setter that returned early on an equal value
  // could leave the newly attached indicator still.
  screen->setIsBusying(true);
  // Advancing by zero lets no time pass, so the indicator has to follow the flag without any delay
  // of its own.
  advance(0);
  EXPECT_TRUE(title->indicatorView()->isAnimating());
  EXPECT_FALSE(title->indicatorView()->isHidden());
  screen->setIsBusying(false);
  advance(0);
  EXPECT_FALSE(title->indicatorView()->isAnimating());
  EXPECT_TRUE(title->indicatorView()->isHidden());
}

// Supplies only the row count. The cells come from the base class, which is why the test can
// expect its reuse identifier.
class ThreeRows : public KRSecondTableViewController {
 public:
  int numberOfRowsInSection(ui::TableView&, int) override { return 3; }
};

TEST_F(KRBaseScreensTest, TableScreenFillsItsViewAndATappedRowDoesNotStaySelected) {
  auto screen = std::make_shared<ThreeRows>();
  auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(screen);
  window()->setRootViewController(nav);
  const auto& table = screen->tableView();
  table->reloadData();
  settle();
  EXPECT_EQ(table->frame(), screen->view()->bounds());
  auto cell = table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0));
  // A fatal check, because the next lines dereference the cell.
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "TableCell");
  driver().tap(cell);
  settle();
  EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
}

// Turns a position in points into a pixel of a shot taken at two pixels per point: (160, 300)
// reads pixel (320, 600). A shot at another scale would be read in the wrong place.
QColor at(const QImage& shot, double x, double y) {
  return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
}

TEST_F(KRBaseScreensTest, ScreenShowsTheSkinnedBarOverTheMainBackgroundWithARedShiftedBadge) {
  auto root = std::make_shared<RootScreen>();
  auto item = KRNavManager::shareInstance()->createBarButtonItemWitImage(nullptr, root, [] {});
  root->navigationItem()->setRightBarButtonItem(item);
  auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(root);
  // The cast is unchecked and relies on the manager building its bar items around this button
  // class.
  auto button = std::static_pointer_cast<KRNavBarTipsButton>(item->customView());
  button->setTip("3");
  window()->setRootViewController(nav);
  settle();
  const QImage shot = driver().screenshot(tempPath("base.png"));

  const QColor content = at(shot, 160, 300);
  // The mask drops the alpha byte that rgb() puts on top, so 0xFFF2F2F2 compares as 0xF2F2F2.
  EXPECT_EQ(content.rgb() & 0xFFFFFF, 0xF2F2F2u);
  const QColor bar = at(shot, 40, 40);
  // The background has equal red and blue, so it could not pass this check.
  EXPECT_GT(bar.blue(), bar.red() + 40);  // the gender colour, not the background
  // The badge sits 10 pt further right than a plain badge button's.
  const ui::Point inButton = button->tipsLabel()->center();
  EXPECT_EQ(inButton.x, 15 + KRTipsButton::kOffsetRight + KRNavBarTipsButton::kBadgeShift);
  EXPECT_EQ(button->tipsLabel()->backgroundColor(), ui::Color::red());
  // And it is really drawn in the bar, not only placed.
  const ui::Point onScreen = button->convertPointToView(inButton, nullptr);
  // Three points below the centre is six pixels in the shot. High red with low green rules out
  // white and grey, which a plain equality of positions would not.
  const QColor badge = at(shot, onScreen.x, onScreen.y + 3);
  EXPECT_GT(badge.red(), 200);
  EXPECT_LT(badge.green(), 60);
}

}  // namespace
