#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Lists/SearchController.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Controllers/ViewController.h"

#include "tests/Platform/UI/Lists/LoggedRows.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include <QStringList>

using namespace ui;

namespace {

// One log for everyone that hears about the search, so the order across them shows.
using Log = std::shared_ptr<QStringList>;

// The screen: the bar's delegate, the search's delegate and its results updater, as the community screens are.
class Screen : public SearchBarDelegate, public SearchControllerDelegate, public SearchResultsUpdating {
 public:
  explicit Screen(Log shared) : log(std::move(shared)) {}
  Log log;
  TableView::Ptr reloadOnUpdate;

  void searchBarTextDidBeginEditing(SearchBar&) override { *log << "bar begin"; }
  void searchBarTextDidEndEditing(SearchBar&) override { *log << "bar end"; }
  void textDidChange(SearchBar&, const QString& text) override { *log << "bar text " + text; }
  void searchBarCancelButtonClicked(SearchBar&) override { *log << "bar cancel"; }
  void willPresentSearchController(SearchController&) override { *log << "willPresent"; }
  void didPresentSearchController(SearchController&) override { *log << "didPresent"; }
  void willDismissSearchController(SearchController&) override { *log << "willDismiss"; }
  void didDismissSearchController(SearchController&) override { *log << "didDismiss"; }
  void updateSearchResultsForSearchController(SearchController& c) override {
    *log << QStringLiteral("update '%1' %2").arg(c.searchBar()->text(), c.isActive() ? "active" : "inactive");
    if (reloadOnUpdate) {
      reloadOnUpdate->reloadData();
    }
  }
};

// A table view controller whose table has its own rows.
class ResultsController : public ViewController {
 public:
  explicit ResultsController(Log shared) : log(std::move(shared)) {}
  Log log;
  std::shared_ptr<LoggedRows> rows;
  void loadView() override {
    auto table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
    table->setDataSource(rows);
    table->setDelegate(rows);
    setView(table);
  }
  [[nodiscard]] TableView::Ptr table() { return std::static_pointer_cast<TableView>(view()); }
  void viewWillAppear(bool) override { *log << "results willAppear"; }
  void viewDidAppear(bool) override { *log << "results didAppear"; }
  void viewWillDisappear(bool) override { *log << "results willDisappear"; }
  void viewDidDisappear(bool) override { *log << "results didDisappear"; }
};

// The window's root holds a middle container that holds the screen, each view set off from its parent's, so
// the presenting context shows in where the overlays land.
class SearchControllerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    log = std::make_shared<QStringList>();
    screen = std::make_shared<Screen>(log);
    listRows = std::make_shared<LoggedRows>(log, "list", 30);
    found = std::make_shared<LoggedRows>(log, "found", 0);
    results = std::make_shared<ResultsController>(log);
    results->rows = found;
    root = std::make_shared<ViewController>();
    middle = std::make_shared<ViewController>();
    contents = std::make_shared<ViewController>();
    window()->setRootViewController(root);
    root->view()->setFrame(window()->bounds());
    root->addChildViewController(middle);
    middle->view()->setFrame({0, 20, 375, 647});
    root->view()->addSubview(middle->view());
    middle->addChildViewController(contents);
    contents->view()->setFrame({0, 44, 375, 603});
    middle->view()->addSubview(contents->view());

    list = std::make_shared<TableView>(contents->view()->bounds());
    list->setDataSource(listRows);
    list->setDelegate(listRows);
    contents->view()->addSubview(list);
    search = std::make_shared<SearchController>(results);
    bar = search->searchBar();
    bar->sizeToFit();
    bar->setDelegate(screen);
    search->setDelegate(screen);
    search->setSearchResultsUpdater(screen);
    list->setTableHeaderView(bar);
    window()->layoutIfNeeded();
    log->clear();
  }

  // Every delegate call that the step made, then the ones the fades make.
  QStringList step(const std::function<void()>& action) {
    log->clear();
    action();
    return *log;
  }

  Log log;
  std::shared_ptr<Screen> screen;
  std::shared_ptr<LoggedRows> listRows;
  std::shared_ptr<LoggedRows> found;
  std::shared_ptr<ResultsController> results;
  ViewController::Ptr root;
  ViewController::Ptr middle;
  ViewController::Ptr contents;
  TableView::Ptr list;
  SearchController::Ptr search;
  SearchBar::Ptr bar;
};

TEST_F(SearchControllerTest, BarDelegateSearchDelegateAndUpdaterHearTheSearchInThePlatformsOrder) {
  korrintest::KeyboardDriver keys(window());
  EXPECT_EQ(bar->frame(), Rect(0, 0, 375, SearchBar::Height));
  struct Step {
    const char* what;
    std::function<void()> action;
    QStringList calls;
    bool active;
    bool showingResults;
  };
  const double fade = SearchController::kFadeDuration;
  const std::vector<Step> steps{
      {"tap in the bar",
       [&] { driver().tap(bar->searchField()); },
       // Will-present before the results controller's view appears; the updater as the search turns active.
       {"bar begin", "willPresent", "results willAppear", "results didAppear", "update '' active"},
       true,
       false},
      {"fade-in", [&] { advance(fade); }, {"didPresent"}, true, false},
      {"type", [&] { keys.type("树"); }, {"bar text 树", "update '树' active"}, true, true},
      {"type more", [&] { keys.type("a"); }, {"bar text 树a", "update '树a' active"}, true, true},
      {"empty the bar",
       [&] { keys.backspace(2); },
       {"bar text 树", "update '树' active", "bar text ", "update '' active"},
       true,
       false},
      {"type again", [&] { keys.type("b"); }, {"bar text b", "update 'b' active"}, true, true},
      // The bar's delegate hears Cancel first; the keyboard closes after will-dismiss.
      {"Cancel", [&] { driver().tap(bar->cancelButton()); }, {"bar cancel", "willDismiss", "bar end"}, false, false},
      {"fade-out",
       [&] { advance(fade); },
       {"results willDisappear", "results didDisappear", "didDismiss"},
       false,
       false},
      // By code: no keyboard, and nothing waits for a fade.
      {"active by code",
       [&] { search->setActive(true); },
       {"willPresent", "results willAppear", "results didAppear", "update '' active", "didPresent"},
       true,
       false},
      {"inactive by code",
       [&] { search->setActive(false); },
       {"willDismiss", "results willDisappear", "results didDisappear", "didDismiss"},
       false,
       false},
  };
  for (const auto& s : steps) {
    window()->layoutIfNeeded();
    EXPECT_EQ(step(s.action), s.calls) << s.what;
    EXPECT_EQ(search->isActive(), s.active) << s.what;
    EXPECT_EQ(search->isShowingResults(), s.showingResults) << s.what;
    EXPECT_EQ(search->dimmingView() != nullptr, s.active) << s.what;
    EXPECT_EQ(bar->showsCancelButton(), s.active) << s.what;
  }
}

TEST_F(SearchControllerTest, TheSearchCoversTheNearestControllerThatDefinesThePresentationContextElseTheRoot) {
  struct Case {
    const char* what;
    ViewController::Ptr definer;
    ViewController::Ptr host;
    double top;  // the bar's bottom in the host's view
  };
  const std::vector<Case> cases{
      {"the screen itself", contents, contents, 44},
      {"its parent", middle, middle, 88},
      {"nobody: the window's root", nullptr, root, 108},
  };
  korrintest::KeyboardDriver keys(window());
  for (const auto& c : cases) {
    for (const auto& vc : {root, middle, contents}) {
      vc->setDefinesPresentationContext(vc == c.definer);
    }
    driver().tap(bar->searchField());
    ASSERT_TRUE(search->isActive()) << c.what;
    ASSERT_TRUE(keys.type("林"));
    const auto resultsView = results->view();
    const View::Ptr host = c.host->view();
    const Rect below{0, c.top, host->bounds().width(), host->bounds().height() - c.top};
    EXPECT_EQ(resultsView->superview(), host) << c.what;
    EXPECT_EQ(search->dimmingView()->superview(), host) << c.what;
    EXPECT_EQ(resultsView->frame(), below) << c.what;
    EXPECT_EQ(search->dimmingView()->frame(), below) << c.what;
    // The bar stays usable above them: a tap on its field finds the field.
    const Point onField = bar->searchField()->convertPointToView({10, 10}, nullptr);
    const auto hit = window()->hitTest(onField, nullptr);
    EXPECT_TRUE(hit && hit->isDescendantOfView(bar.get())) << c.what;
    // They hang below the bar as the list scrolls it.
    list->setContentOffset({0, 30});
    EXPECT_EQ(resultsView->frame().minY(), c.top - 30) << c.what;
    list->setContentOffset({0, 0});

    search->setActive(false);
    EXPECT_EQ(resultsView->superview(), nullptr) << c.what;
    EXPECT_EQ(search->dimmingView(), nullptr) << c.what;
  }
}

TEST_F(SearchControllerTest, TheResultsTableAsksOnlyItsOwnDataSourceAndDelegate) {
  korrintest::KeyboardDriver keys(window());
  screen->reloadOnUpdate = results->table();
  found->rows = 2;
  driver().tap(bar->searchField());
  advance(SearchController::kFadeDuration);
  log->clear();
  ASSERT_TRUE(keys.type("树"));
  window()->layoutIfNeeded();
  EXPECT_EQ(*log, QStringList({"bar text 树", "update '树' active", "found cell 0", "found cell 1"}));
  ASSERT_TRUE(search->isShowingResults());
  EXPECT_EQ(results->table()->visibleCells().size(), 2u);

  log->clear();
  driver().tapAt(results->table()->convertPointToView({100, 22}, nullptr));
  EXPECT_EQ(*log, QStringList({"found select 0"}));
}

TEST_F(SearchControllerTest, CancelOrATapOnTheDimmingEndsTheSearchAndItCanBeginAgain) {
  korrintest::KeyboardDriver keys(window());
  const View::Ptr resultsView = results->view();
  for (int way = 0; way < 2; ++way) {
    driver().tap(bar->searchField());
    ASSERT_TRUE(search->isActive()) << way;
    advance(SearchController::kFadeDuration);  // touches wait for the fade-in
    ASSERT_TRUE(keys.type("林"));
    ASSERT_TRUE(search->isShowingResults()) << way;
    const auto dim = search->dimmingView();
    log->clear();
    if (way == 0) {
      window()->layoutIfNeeded();
      driver().tap(bar->cancelButton());
      EXPECT_EQ(*log, QStringList({"bar cancel", "willDismiss", "bar end"}));
    } else {
      // With text the results cover the dimming: empty the bar first, then tap the dimmed list.
      ASSERT_TRUE(keys.backspace());
      log->clear();
      driver().tapAt({160, 400});
      EXPECT_EQ(*log, QStringList({"willDismiss", "bar end"}));
    }
    EXPECT_FALSE(search->isActive()) << way;
    EXPECT_EQ(search->dimmingView(), nullptr) << way;
    EXPECT_FALSE(bar->isFirstResponder()) << way;
    EXPECT_EQ(keys.focused(), nullptr) << way;
    EXPECT_FALSE(bar->showsCancelButton()) << way;
    EXPECT_EQ(bar->text(), "") << way;
    EXPECT_TRUE(driver().runUntil([&] { return !dim->superview() && !resultsView->superview(); })) << way;
    // The list under it takes taps again.
    log->clear();
    driver().tapAt(list->convertPointToView({160, 44 + 22 + 44}, nullptr));
    EXPECT_EQ(*log, QStringList({"list select 1"})) << way;
  }

  // Begun again while the overlays still fade out: the results view stays, at full strength, and the old
  // dismissal still finishes.
  driver().tap(bar->searchField());
  ASSERT_TRUE(keys.type("林"));
  log->clear();
  bar->tapCancelButton();
  driver().tap(bar->searchField());
  ASSERT_TRUE(keys.type("木"));
  advance(1);
  EXPECT_TRUE(log->contains("didDismiss"));
  EXPECT_TRUE(search->isActive());
  EXPECT_TRUE(search->isShowingResults());
  EXPECT_EQ(resultsView->alpha(), 1);
  EXPECT_EQ(resultsView->superview(), root->view());
}

// The community screens' set-up: the bar heads a list under a translucent navigation bar, scrolled up beneath
// it, and the screen scrolls the list by the bar's height as the search comes and goes.
TEST_F(SearchControllerTest, TheNavigationBarStepsAsideWhileTheSearchRunsUnlessItWasHiddenBefore) {
  class ListScreen : public ViewController, public SearchControllerDelegate {
   public:
    TableView::Ptr table;
    void willPresentSearchController(SearchController&) override {
      table->setContentOffset(table->contentOffset() + Point(0, 44), true);
    }
    void willDismissSearchController(SearchController&) override {
      table->setContentOffset(table->contentOffset() - Point(0, 44), true);
    }
  };
  for (const bool hiddenBefore : {false, true}) {
    auto listScreen = std::make_shared<ListScreen>();
    listScreen->setDefinesPresentationContext(true);
    // The screen keeps the list's inset itself.
    listScreen->setAutomaticallyAdjustsScrollViewInsets(false);
    auto nav = NavigationController::withRootViewController(listScreen);
    nav->setNavigationBarHidden(hiddenBefore);
    window()->setRootViewController(nav);
    listScreen->table = std::make_shared<TableView>(listScreen->view()->bounds());
    listScreen->table->setDataSource(listRows);
    listScreen->table->setContentInset({64, 0, 0, 0});
    listScreen->view()->addSubview(listScreen->table);
    auto own = std::make_shared<SearchController>(results);
    own->searchBar()->sizeToFit();
    own->setDelegate(listScreen);
    listScreen->table->setTableHeaderView(own->searchBar());
    listScreen->table->setContentOffset({0, -64});
    window()->layoutIfNeeded();

    driver().tap(own->searchBar()->searchField());
    ASSERT_TRUE(own->isActive()) << hiddenBefore;
    advance(NavigationController::kTransitionDuration);
    window()->layoutIfNeeded();
    EXPECT_TRUE(nav->isNavigationBarHidden()) << hiddenBefore;
    // The bar sits where the navigation bar was, and a tap there reaches it.
    const Rect onScreen = own->searchBar()->convertRectToView(own->searchBar()->bounds(), nullptr);
    EXPECT_EQ(onScreen, Rect(0, 20, 375, 44)) << hiddenBefore;
    const auto hit = window()->hitTest(onScreen.center(), nullptr);
    EXPECT_TRUE(hit && hit->isDescendantOfView(own->searchBar().get())) << hiddenBefore;
    EXPECT_EQ(own->dimmingView()->frame().minY(), 64) << hiddenBefore;

    own->searchBar()->tapCancelButton();
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(nav->isNavigationBarHidden(), hiddenBefore);
    EXPECT_EQ(listScreen->table->contentOffset(), Point(0, -64)) << hiddenBefore;
  }
}

TEST_F(SearchControllerTest, AControllerGoneWhileActiveTakesItsOverlaysWithIt) {
  driver().tap(bar->searchField());
  const auto dim = search->dimmingView();
  const View::Ptr resultsView = results->view();
  ASSERT_EQ(dim->superview(), root->view());
  log->clear();
  // The search holds the only reference to its results controller.
  const std::weak_ptr<ResultsController> weakResults = results;
  results.reset();
  search.reset();
  EXPECT_TRUE(weakResults.expired());
  EXPECT_EQ(dim->superview(), nullptr);
  EXPECT_EQ(resultsView->superview(), nullptr);
  EXPECT_EQ(*log, QStringList({"results willDisappear", "results didDisappear"}));
  // The bar outlives it in the list's header: its delegate still hears it, but no search begins.
  bar->resignFirstResponder();
  log->clear();
  driver().tap(bar->searchField());
  advance(1);
  EXPECT_EQ(*log, QStringList({"bar begin"}));
}

}  // namespace

namespace {

TEST_F(SearchControllerTest, TheBarsBackgroundImageCoversItUntilItIsTakenAway) {
  // The bar sits at y 64 in the window (root, middle 20, contents 44); probe its top-left corner, outside the field.
  const auto colourAt = [&](const QImage& shot) {
    const double s = shot.width() / window()->bounds().width();
    return shot.pixelColor(int(2 * s), int((64 + 2) * s));
  };
  const QColor plain = colourAt(driver().screenshot());
  bar->setBackgroundImage(Image::imageWithColor(Color::fromHex(0xFF0000)));
  window()->layoutIfNeeded();
  EXPECT_EQ(colourAt(driver().screenshot()), QColor(255, 0, 0));
  EXPECT_TRUE(bar->backgroundImage());
  bar->setBackgroundImage(nullptr);
  window()->layoutIfNeeded();
  EXPECT_EQ(colourAt(driver().screenshot()), plain);
  EXPECT_NE(plain, QColor(255, 0, 0));
}

}  // namespace
