#include "tests/support/UIDriver.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Views/WebView.h"

#include <QColor>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ui;
using korrintest::UITestCase;

constexpr double kTopBars = StatusBar::height() + NavigationBar::kHeight;

// A screen with one scroll view: the view itself, its first subview, or a second one behind a plain view.
// The content starts with a red strip, so a render shows where the content begins.
class ListScreen : public ViewController {
 public:
  enum class Where { IsView, FirstSubview, SecondSubview, MadeOnAppearing };
  explicit ListScreen(Where where = Where::FirstSubview) : where_(where) {}

  void loadView() override {
    if (where_ == Where::IsView) {
      scroll = std::make_shared<ScrollView>(Rect(0, 0, 375, 667));
      setView(scroll);
    } else {
      ViewController::loadView();
    }
  }
  void viewDidLoad() override {
    if (where_ != Where::MadeOnAppearing) {
      makeList();
    }
  }
  void viewWillAppear(bool) override {
    if (!scroll) {
      makeList();
    }
  }

  std::shared_ptr<ScrollView> scroll;

 private:
  void makeList() {
    if (where_ != Where::IsView) {
      if (where_ == Where::SecondSubview) {
        view()->addSubview(std::make_shared<View>(Rect(0, 0, 10, 10)));
      }
      scroll = std::make_shared<ScrollView>(view()->bounds());
      scroll->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
      view()->addSubview(scroll);
    }
    scroll->setContentSize({375, 2000});
    auto strip = std::make_shared<View>(Rect(0, 0, 375, 40));
    strip->setBackgroundColor(Color::fromHex(0xFF0000));
    scroll->addSubview(strip);
  }

  Where where_;
};

class Rows : public TableViewDataSource {
 public:
  int numberOfRowsInSection(TableView&, int) override { return 30; }
  TableViewCell::Ptr cellForRowAtIndexPath(TableView& table, const IndexPath&) override {
    if (auto cell = table.dequeueReusableCellWithIdentifier("row")) return cell;
    return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
  }
};

// A screen whose view is a table, as the program's list screens make them.
class TableScreen : public ViewController {
 public:
  void loadView() override {
    table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
    table->setDataSource(rows);
    setView(table);
  }
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  std::shared_ptr<TableView> table;
};

// A browser screen: a web view with the view's bounds, made before the view is laid out (or behind a plain view).
class PageScreen : public ViewController {
 public:
  explicit PageScreen(bool behindAnotherView = false) : behind_(behindAnotherView) {}
  void viewDidLoad() override {
    if (behind_) view()->addSubview(std::make_shared<View>(Rect(0, 0, 10, 10)));
    web = std::make_shared<WebView>(view()->bounds());
    web->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view()->addSubview(web);
  }
  std::shared_ptr<WebView> web;

 private:
  bool behind_;
};

class ScrollViewInsetsTest : public UITestCase {
 protected:
  std::shared_ptr<NavigationController> showInNavigation(const ViewController::Ptr& root, bool translucent = true) {
    auto nav = NavigationController::withRootViewController(root);
    nav->navigationBar()->setTranslucent(translucent);
    window()->setRootViewController(nav);
    window()->layoutIfNeeded();
    return nav;
  }
  QColor at(const QImage& shot, double x, double y) {
    return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
  }
};

TEST_F(ScrollViewInsetsTest, BarsSetTheFrameAndTheInsetsOfTheScreensList) {
  struct Case {
    std::string name;
    ListScreen::Where where;
    bool translucent;
    bool adjusts;
    unsigned edges;
    bool includesOpaque;
    Rect frame;
    double inset;
  };
  const Rect full(0, 0, 375, 667);
  const Rect below(0, kTopBars, 375, 667 - kTopBars);
  const std::vector<Case> cases{
      {"translucent, list is the view", ListScreen::Where::IsView, true, true, RectEdgeAll, false, full, kTopBars},
      {"translucent, list is the first subview", ListScreen::Where::FirstSubview, true, true, RectEdgeAll, false, full,
       kTopBars},
      {"translucent, list behind another view", ListScreen::Where::SecondSubview, true, true, RectEdgeAll, false, full,
       0},
      {"translucent, flag off", ListScreen::Where::FirstSubview, true, false, RectEdgeAll, false, full, 0},
      {"translucent, top edge not extended", ListScreen::Where::FirstSubview, true, true, RectEdgeBottom, false, below,
       0},
      {"opaque", ListScreen::Where::FirstSubview, false, true, RectEdgeAll, false, below, 0},
      {"opaque, extended under opaque bars", ListScreen::Where::IsView, false, true, RectEdgeAll, true, full, kTopBars},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<ListScreen>(c.where);
    screen->setAutomaticallyAdjustsScrollViewInsets(c.adjusts);
    screen->setEdgesForExtendedLayout(c.edges);
    screen->setExtendedLayoutIncludesOpaqueBars(c.includesOpaque);
    showInNavigation(screen, c.translucent);
    EXPECT_EQ(screen->view()->frame(), c.frame);
    EXPECT_EQ(screen->scroll->contentInset(), EdgeInsets(c.inset, 0, 0, 0));
    EXPECT_EQ(screen->scroll->scrollIndicatorInsets(), EdgeInsets(c.inset, 0, 0, 0));
    // Unscrolled content starts right below the bar, or at the top of a view that starts there.
    EXPECT_EQ(screen->scroll->contentOffset().y, -c.inset);
    const Rect strip = screen->scroll->subviews().back()->convertRectToView({0, 0, 375, 40}, nullptr);
    EXPECT_EQ(strip.minY(), c.frame.minY() + c.inset);
  }
}

TEST_F(ScrollViewInsetsTest, TheFirstRowsShowBelowATranslucentBar) {
  auto screen = std::make_shared<TableScreen>();
  auto nav = showInNavigation(screen);
  const auto cells = screen->table->visibleCells();
  ASSERT_FALSE(cells.empty());
  const auto first = screen->table->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->convertRectToView(first->bounds(), nullptr).minY(), kTopBars);
  EXPECT_EQ(screen->table->indexPathForRowAtPoint({10, -kTopBars + 1}), std::nullopt);
  EXPECT_EQ(screen->table->indexPathForRowAtPoint({10, 1}), IndexPath::indexPathForRow(0, 0));

  // One render: the red strip of a plain list starts at the bar's bottom edge, not behind the bar.
  auto list = std::make_shared<ListScreen>();
  nav->pushViewController(list, false);
  const QImage shot = driver().screenshot(tempPath("under-bar.png"));
  EXPECT_EQ(at(shot, 10, kTopBars + 2).rgb() & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(at(shot, 10, kTopBars + 38).rgb() & 0xFFFFFFu, 0xFF0000u);
  EXPECT_NE(at(shot, 10, kTopBars + 42).rgb() & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(ScrollViewInsetsTest, TheScreensOwnInsetsStayAndTheBarsAreAddedOnce) {
  auto screen = std::make_shared<ListScreen>();
  (void)screen->view();
  screen->scroll->setContentInset({10, 0, 5, 0});
  screen->scroll->setContentOffset({0, -10});
  auto nav = showInNavigation(screen);
  EXPECT_EQ(screen->scroll->contentInset(), EdgeInsets(10 + kTopBars, 0, 5, 0));
  EXPECT_EQ(screen->scroll->contentOffset().y, -(10 + kTopBars));

  // Layout passes and the same overlay told again change nothing.
  for (int i = 0; i < 3; ++i) {
    nav->view()->setNeedsLayout();
    screen->view()->setNeedsLayout();
    window()->layoutIfNeeded();
  }
  screen->setContentOverlayInsets(screen->contentOverlayInsets());
  advance(0.5);
  EXPECT_EQ(screen->scroll->contentInset(), EdgeInsets(10 + kTopBars, 0, 5, 0));
  EXPECT_EQ(screen->scroll->scrollIndicatorInsets(), EdgeInsets(kTopBars, 0, 0, 0));

  // The flag off takes back only the bars' share; a scrolled list keeps its place.
  screen->scroll->setContentOffset({0, 300});
  screen->setAutomaticallyAdjustsScrollViewInsets(false);
  EXPECT_EQ(screen->scroll->contentInset(), EdgeInsets(10, 0, 5, 0));
  EXPECT_EQ(screen->scroll->scrollIndicatorInsets(), EdgeInsets());
  EXPECT_EQ(screen->scroll->contentOffset().y, 300);
  screen->setAutomaticallyAdjustsScrollViewInsets(true);
  screen->setAutomaticallyAdjustsScrollViewInsets(true);
  EXPECT_EQ(screen->scroll->contentInset(), EdgeInsets(10 + kTopBars, 0, 5, 0));

  // The bar hidden: nothing is covered, and the top the list rests at follows.
  screen->scroll->setContentOffset({0, -(10 + kTopBars)});
  nav->setNavigationBarHidden(true);
  window()->layoutIfNeeded();
  EXPECT_EQ(screen->scroll->contentInset(), EdgeInsets(10, 0, 5, 0));
  EXPECT_EQ(screen->scroll->contentOffset().y, -10);
  nav->setNavigationBarHidden(false, true);
  advance(NavigationController::kTransitionDuration + 0.1);
  window()->layoutIfNeeded();
  EXPECT_EQ(screen->scroll->contentInset(), EdgeInsets(10 + kTopBars, 0, 5, 0));

  // A new list in the first place gets the bars; the old one gives them back.
  auto old = screen->scroll;
  auto fresh = std::make_shared<ScrollView>(screen->view()->bounds());
  old->removeFromSuperview();
  screen->view()->insertSubview(fresh, 0);
  screen->view()->setNeedsLayout();
  window()->layoutIfNeeded();
  EXPECT_EQ(fresh->contentInset(), EdgeInsets(kTopBars, 0, 0, 0));
  EXPECT_EQ(fresh->contentOffset().y, -kTopBars);
  EXPECT_EQ(old->contentInset(), EdgeInsets(10, 0, 5, 0));
}

TEST_F(ScrollViewInsetsTest, ScreensPushedLaterAndPushedAgainGetTheBarsOnce) {
  auto root = std::make_shared<ViewController>();
  auto nav = showInNavigation(root);
  auto list = std::make_shared<ListScreen>(ListScreen::Where::IsView);
  nav->pushViewController(list, true);
  advance(NavigationController::kTransitionDuration + 0.1);
  EXPECT_EQ(list->view()->frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(list->scroll->contentInset(), EdgeInsets(kTopBars, 0, 0, 0));
  EXPECT_EQ(list->scroll->contentOffset().y, -kTopBars);

  nav->popViewControllerAnimated(true);
  advance(NavigationController::kTransitionDuration + 0.1);
  nav->pushViewController(list, true);
  advance(NavigationController::kTransitionDuration + 0.1);
  EXPECT_EQ(list->scroll->contentInset(), EdgeInsets(kTopBars, 0, 0, 0));

  // Under an opaque bar the next screen starts below it, and coming back to the first keeps its place.
  nav->navigationBar()->setTranslucent(false);
  auto second = std::make_shared<ListScreen>();
  nav->pushViewController(second, true);
  advance(NavigationController::kTransitionDuration + 0.1);
  EXPECT_EQ(second->view()->frame(), Rect(0, kTopBars, 375, 667 - kTopBars));
  EXPECT_EQ(second->scroll->contentInset(), EdgeInsets());
  nav->popViewControllerAnimated(true);
  advance(NavigationController::kTransitionDuration + 0.1);
  EXPECT_EQ(list->view()->frame(), Rect(0, kTopBars, 375, 667 - kTopBars));
  EXPECT_EQ(list->scroll->contentInset(), EdgeInsets());
  EXPECT_EQ(list->scroll->contentOffset().y, 0);
}

// A table under a plain view, filled and set to its top before the screen is pushed (a list restored from
// memory): the move to the top under the bars lays the rows out, which must not add the bars a second time.
TEST_F(ScrollViewInsetsTest, AListFilledBeforeItsPushGetsTheBarsOnce) {
  class FilledScreen : public ViewController {
   public:
    void viewDidLoad() override {
      table = std::make_shared<TableView>(view()->bounds());
      table->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
      table->setDataSource(rows);
      view()->addSubview(table);
      table->reloadData();
      table->setContentOffset({0, 0});
      // A bar along the bottom joins after the list, as a reply bar does.
      view()->addSubview(std::make_shared<View>(Rect(0, 621, 375, 46)));
    }
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> table;
  };
  auto nav = showInNavigation(std::make_shared<ViewController>());
  auto screen = std::make_shared<FilledScreen>();
  nav->pushViewController(screen, false);
  advance(0.1);
  EXPECT_EQ(screen->table->contentInset(), EdgeInsets(kTopBars, 0, 0, 0));
  EXPECT_EQ(screen->table->contentOffset().y, -kTopBars);
}

TEST_F(ScrollViewInsetsTest, ATabBarCoversTheBottomOfItsScreens) {
  auto inNav = std::make_shared<ListScreen>();
  auto alone = std::make_shared<ListScreen>();
  auto topOnly = std::make_shared<ListScreen>();
  topOnly->setEdgesForExtendedLayout(RectEdgeTop);
  auto late = std::make_shared<ListScreen>(ListScreen::Where::MadeOnAppearing);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({NavigationController::withRootViewController(inNav), alone,
                            NavigationController::withRootViewController(topOnly), late});
  window()->setRootViewController(tabs);
  window()->layoutIfNeeded();
  const double bar = TabBarController::kTabBarHeight;
  EXPECT_EQ(inNav->view()->frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(inNav->scroll->contentInset(), EdgeInsets(kTopBars, 0, bar, 0));
  EXPECT_EQ(inNav->scroll->scrollIndicatorInsets(), EdgeInsets(kTopBars, 0, bar, 0));
  // The last row can be scrolled up clear of the bar.
  EXPECT_EQ(inNav->scroll->maximumContentOffset().y, 2000 + bar - 667);

  tabs->setSelectedIndex(1);
  window()->layoutIfNeeded();
  EXPECT_EQ(alone->scroll->contentInset(), EdgeInsets(0, 0, bar, 0));
  EXPECT_EQ(alone->scroll->contentOffset().y, 0);

  tabs->setSelectedIndex(2);
  window()->layoutIfNeeded();
  EXPECT_EQ(topOnly->view()->frame(), Rect(0, 0, 375, 667 - bar));
  EXPECT_EQ(topOnly->scroll->contentInset(), EdgeInsets(kTopBars, 0, 0, 0));

  // A list made as its screen comes up is clear of the bar before anything is laid out again.
  tabs->setSelectedIndex(3);
  EXPECT_EQ(late->scroll->contentInset(), EdgeInsets(0, 0, bar, 0));

  // An opaque bar ends the screens above it; back to translucent, the bottom is covered again, once.
  tabs->setSelectedIndex(0);
  tabs->setTabBarTranslucent(false);
  window()->layoutIfNeeded();
  EXPECT_EQ(inNav->navigationController()->view()->frame(), Rect(0, 0, 375, 667 - bar));
  EXPECT_EQ(inNav->view()->frame(), Rect(0, 0, 375, 667 - bar));
  EXPECT_EQ(inNav->scroll->contentInset(), EdgeInsets(kTopBars, 0, 0, 0));
  tabs->setTabBarTranslucent(true);
  window()->layoutIfNeeded();
  EXPECT_EQ(inNav->scroll->contentInset(), EdgeInsets(kTopBars, 0, bar, 0));
}

TEST_F(ScrollViewInsetsTest, TurningTheScreenKeepsTheInsetsAndTheFrames) {
  auto translucent = std::make_shared<ListScreen>();
  auto nav = showInNavigation(translucent);
  auto opaque = std::make_shared<ListScreen>();
  auto opaqueNav = NavigationController::withRootViewController(opaque);
  opaqueNav->navigationBar()->setTranslucent(false);
  window()->addSubview(opaqueNav->view());
  opaqueNav->view()->setFrame({0, 0, 375, 667});
  window()->layoutIfNeeded();

  for (const Size size : {Size(667, 375), Size(375, 667), Size(667, 375)}) {
    SCOPED_TRACE(size.width);
    nav->view()->setFrame({{0, 0}, size});
    opaqueNav->view()->setFrame({{0, 0}, size});
    window()->layoutIfNeeded();
    EXPECT_EQ(translucent->view()->frame(), Rect({0, 0}, size));
    EXPECT_EQ(translucent->scroll->contentInset(), EdgeInsets(kTopBars, 0, 0, 0));
    EXPECT_EQ(translucent->scroll->contentOffset().y, -kTopBars);
    EXPECT_EQ(nav->navigationBar()->frame(), Rect(0, StatusBar::height(), size.width, NavigationBar::kHeight));
    EXPECT_EQ(opaque->view()->frame(), Rect(0, kTopBars, size.width, size.height - kTopBars));
    EXPECT_EQ(opaque->scroll->contentInset(), EdgeInsets());
  }
}

TEST_F(ScrollViewInsetsTest, AWebPageIsKeptClearOfTheBarsThatCoverIt) {
  const double bar = TabBarController::kTabBarHeight;
  auto page = std::make_shared<PageScreen>();
  auto behind = std::make_shared<PageScreen>(true);
  auto tabs = std::make_shared<TabBarController>();
  auto nav = NavigationController::withRootViewController(page);
  tabs->setViewControllers({nav, NavigationController::withRootViewController(behind)});
  window()->setRootViewController(tabs);
  window()->layoutIfNeeded();
  // The web view keeps the view's whole frame; the bars become its insets.
  EXPECT_EQ(page->web->frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(page->web->contentInset(), EdgeInsets(kTopBars, 0, bar, 0));

  // Taken back with the flag, and added once again.
  page->setAutomaticallyAdjustsScrollViewInsets(false);
  window()->layoutIfNeeded();
  EXPECT_EQ(page->web->contentInset(), EdgeInsets());
  page->setAutomaticallyAdjustsScrollViewInsets(true);
  window()->layoutIfNeeded();
  window()->layoutIfNeeded();
  EXPECT_EQ(page->web->contentInset(), EdgeInsets(kTopBars, 0, bar, 0));

  // A page pushed later gets them too; with the navigation bar gone, only what still covers it.
  auto pushed = std::make_shared<PageScreen>();
  nav->pushViewController(pushed, false);
  window()->layoutIfNeeded();
  EXPECT_EQ(pushed->web->contentInset(), EdgeInsets(kTopBars, 0, bar, 0));
  nav->setNavigationBarHidden(true, false);
  window()->layoutIfNeeded();
  EXPECT_EQ(pushed->web->contentInset().top, pushed->contentOverlayInsets().top);
  EXPECT_LT(pushed->web->contentInset().top, kTopBars);

  // Behind another view, it is not the screen's to adjust.
  tabs->setSelectedIndex(1);
  window()->layoutIfNeeded();
  EXPECT_EQ(behind->web->contentInset(), EdgeInsets());
}

}  // namespace
