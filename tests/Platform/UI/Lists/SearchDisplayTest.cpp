#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Lists/SearchDisplayController.h"
#include "Platform/UI/Controllers/ViewController.h"

#include "tests/Platform/UI/Lists/LoggedRows.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include <QStringList>

using namespace ui;

namespace {

// One log for everyone that hears about the search, so the order across them shows.
class Log {
 public:
  QStringList calls;
};

class Screen : public SearchBarDelegate, public SearchDisplayDelegate {
 public:
  explicit Screen(std::shared_ptr<Log> shared) : log(std::move(shared)) {}
  std::shared_ptr<Log> log;
  bool reload = true;
  void textDidChange(SearchBar&, const QString& text) override { log->calls << "bar text " + text; }
  void searchBarCancelButtonClicked(SearchBar&) override { log->calls << "bar cancel"; }
  void searchDisplayControllerWillBeginSearch(SearchDisplayController&) override { log->calls << "willBegin"; }
  void searchDisplayControllerWillEndSearch(SearchDisplayController&) override { log->calls << "willEnd"; }
  bool shouldReloadTableForSearchString(SearchDisplayController&, const QString& text) override {
    log->calls << "shouldReload " + text;
    return reload;
  }
};

class SearchDisplayTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    log = std::make_shared<Log>();
    screen = std::make_shared<Screen>(log);
    listRows = std::make_shared<LoggedRows>(std::shared_ptr<QStringList>(log, &log->calls), "list", 30);
    found = std::make_shared<LoggedRows>(std::shared_ptr<QStringList>(log, &log->calls), "found", 2);
    contents = std::make_shared<ViewController>();
    contents->view()->setFrame(window()->bounds());
    window()->addSubview(contents->view());
    list = std::make_shared<TableView>(contents->view()->bounds());
    list->setDataSource(listRows);
    list->setDelegate(listRows);
    bar = std::make_shared<SearchBar>(Rect(0, 0, 320, 0));
    bar->setDelegate(screen);
    list->setTableHeaderView(bar);
    contents->view()->addSubview(list);
    display = std::make_shared<SearchDisplayController>(bar, contents);
    display->setDelegate(screen);
    display->setSearchResultsDataSource(found);
    display->setSearchResultsDelegate(found);
    list->layoutIfNeeded();
    window()->layoutIfNeeded();
    log->calls.clear();
  }

  [[nodiscard]] Point inWindow(const View::Ptr& view, const Point& p) const {
    return view->convertPointToView(p, nullptr);
  }

  std::shared_ptr<Log> log;
  std::shared_ptr<Screen> screen;
  std::shared_ptr<LoggedRows> listRows;
  std::shared_ptr<LoggedRows> found;
  ViewController::Ptr contents;
  TableView::Ptr list;
  SearchBar::Ptr bar;
  SearchDisplayController::Ptr display;
};

TEST_F(SearchDisplayTest, TypingShowsItsOwnResultsTableOverTheListBelowTheBar) {
  korrintest::KeyboardDriver keys(window());
  // A tap in the field begins the search: the list below the bar is dimmed, no results yet.
  driver().tap(bar->searchField());
  ASSERT_TRUE(display->isActive());
  EXPECT_EQ(log->calls, QStringList({"willBegin"}));
  EXPECT_TRUE(bar->showsCancelButton());
  ASSERT_NE(display->dimmingView(), nullptr);
  const Rect w = window()->bounds();
  EXPECT_EQ(display->dimmingView()->frame(), Rect(0, 44, w.width(), w.height() - 44));
  EXPECT_FALSE(display->isShowingResults());

  // Text: the bar's delegate hears it first, then the display asks whether to reload; the results come from
  // the results data source alone, over the list.
  log->calls.clear();
  ASSERT_TRUE(keys.type("树"));
  EXPECT_EQ(log->calls, QStringList({"bar text 树", "shouldReload 树", "found cell 0", "found cell 1"}));
  const auto& results = display->searchResultsTableView();
  ASSERT_TRUE(display->isShowingResults());
  EXPECT_EQ(results->superview(), contents->view());
  EXPECT_EQ(results->frame(), display->dimmingView()->frame());
  EXPECT_EQ(results->visibleCells().size(), 2u);
  EXPECT_TRUE(display->noResultsLabel()->isHidden());

  // A row of the results goes to the results delegate, not the list's.
  log->calls.clear();
  driver().tapAt(inWindow(results, {100, 22}));
  EXPECT_EQ(log->calls, QStringList({"found select 0"}));

  // A reload that leaves no rows shows the platform's own line as a direct subview; a screen may blank it.
  found->rows = 0;
  ASSERT_TRUE(keys.type("a"));
  auto line = std::dynamic_pointer_cast<Label>(display->noResultsLabel());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->superview(), results);
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->text(), SearchDisplayController::NoResultsText);
  // A refused reload leaves the table as it was.
  screen->reload = false;
  found->rows = 3;
  log->calls.clear();
  ASSERT_TRUE(keys.type("b"));
  EXPECT_EQ(log->calls, QStringList({"bar text 树ab", "shouldReload 树ab"}));
  EXPECT_FALSE(line->isHidden());
  results->reloadData();
  EXPECT_TRUE(line->isHidden());

  // The list scrolling under the bar carries the overlays with it.
  list->setContentOffset({0, 30});
  EXPECT_EQ(results->frame().minY(), 14);
  EXPECT_EQ(display->dimmingView()->frame().minY(), 14);
  list->setContentOffset({0, 0});

  // Emptying the text hides the results and leaves the dimming.
  ASSERT_TRUE(keys.backspace(3));
  EXPECT_FALSE(display->isShowingResults());
  EXPECT_FALSE(display->dimmingView()->isHidden());
}

TEST_F(SearchDisplayTest, CancelAndATapOnTheDimmingEndTheSearchAndClearTheBar) {
  korrintest::KeyboardDriver keys(window());
  for (int way = 0; way < 2; ++way) {
    log->calls.clear();
    driver().tap(bar->searchField());
    ASSERT_TRUE(display->isActive()) << way;
    advance(SearchDisplayController::kFadeDuration);  // touches wait for the fade-in
    ASSERT_TRUE(keys.type("林"));
    auto dim = display->dimmingView();
    auto results = display->searchResultsTableView();
    log->calls.clear();
    if (way == 0) {
      // The bar's delegate hears Cancel before the display ends.
      window()->layoutIfNeeded();
      driver().tap(bar->cancelButton());
      EXPECT_EQ(log->calls, QStringList({"bar cancel", "willEnd"}));
    } else {
      // With text the results cover the dimming: empty the text first, then tap the dimmed list.
      ASSERT_TRUE(keys.backspace());
      log->calls.clear();
      driver().tapAt({160, 300});
      EXPECT_EQ(log->calls, QStringList({"willEnd"}));
    }
    EXPECT_FALSE(display->isActive());
    EXPECT_EQ(display->dimmingView(), nullptr);
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_FALSE(bar->showsCancelButton());
    EXPECT_EQ(bar->text(), "");
    // The overlays fade out, then leave; the list is tappable again.
    EXPECT_TRUE(driver().runUntil([&] { return !dim->superview() && !results->superview(); }));
    log->calls.clear();
    driver().tapAt({160, 44 + 22 + 44});
    EXPECT_EQ(log->calls, QStringList({"list select 1"}));
  }

  // Begun again while the overlays still fade out: the results table stays, at full strength.
  driver().tap(bar->searchField());
  ASSERT_TRUE(keys.type("林"));
  bar->tapCancelButton();
  driver().tap(bar->searchField());
  ASSERT_TRUE(keys.type("木"));
  advance(1);
  EXPECT_TRUE(display->isShowingResults());
  EXPECT_EQ(display->searchResultsTableView()->alpha(), 1);
  EXPECT_EQ(display->searchResultsTableView()->superview(), contents->view());
}

}  // namespace
