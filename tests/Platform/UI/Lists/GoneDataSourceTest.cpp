#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"
#include "Platform/UI/Lists/TableView.h"

#include "tests/support/UIDriver.h"

#include <QStringList>

#include <functional>
#include <memory>

// A list holds its data source weakly: the screen that feeds it can go while the list still moves, a flick
// still carrying it (random input found the camera's filter strip aborting the program when its fling went on
// after its screen had gone). The list then asks nobody for cells and keeps what it shows.

namespace {

using namespace ui;

using Log = std::shared_ptr<QStringList>;

// A screen that owns a long list and feeds it, logging each cell it is asked for.
class Grid final : public ViewController, public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  explicit Grid(Log log) : log_(std::move(log)) {}
  ~Grid() override { *log_ << "destroyed"; }
  void build(const Rect& frame) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize({100, 100});
    list = std::make_shared<CollectionView>(frame, layout);
    list->registerClass([] { return std::make_shared<CollectionViewCell>(); }, "cell");
    const auto me = std::static_pointer_cast<Grid>(sharedController());
    list->setDataSource(std::weak_ptr<CollectionViewDataSource>(me));
    list->setDelegate(std::weak_ptr<CollectionViewDelegate>(me));
    view()->addSubview(list);
  }
  int numberOfItemsInSection(CollectionView&, int) override { return 3000; }
  CollectionViewCell::Ptr cellForItemAtIndexPath(CollectionView& cv, const IndexPath& p) override {
    *log_ << "cell";
    return cv.dequeueReusableCellWithReuseIdentifier("cell", p);
  }
  std::shared_ptr<CollectionView> list;

 private:
  Log log_;
};

class Rows final : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(Log log) : log_(std::move(log)) {}
  ~Rows() override { *log_ << "destroyed"; }
  void build(const Rect& frame) {
    list = std::make_shared<TableView>(frame);
    const auto me = std::static_pointer_cast<Rows>(sharedController());
    list->setDataSource(std::weak_ptr<TableViewDataSource>(me));
    list->setDelegate(std::weak_ptr<TableViewDelegate>(me));
    view()->addSubview(list);
  }
  int numberOfRowsInSection(TableView&, int) override { return 3000; }
  TableViewCell::Ptr cellForRowAtIndexPath(TableView& tv, const IndexPath&) override {
    *log_ << "cell";
    auto cell = tv.dequeueReusableCellWithIdentifier("c");
    return cell ? cell : std::make_shared<TableViewCell>(TableViewCellStyle::Default, "c");
  }
  std::shared_ptr<TableView> list;

 private:
  Log log_;
};

// A screen of either kind, built in the window: itself and its list.
template <class Screen>
std::pair<ViewController::Ptr, std::shared_ptr<ScrollView>> built(const Log& log, const Rect& frame) {
  auto screen = std::make_shared<Screen>(log);
  screen->build(frame);
  return {screen, screen->list};
}

class GoneDataSourceTest : public korrintest::UITestCase {};

TEST_F(GoneDataSourceTest, AListFlungAfterItsScreenWentAsksNobodyAndKeepsItsCells) {
  struct Case {
    const char* name;
    // Makes the screen, puts its view in the window and gives its list.
    std::function<std::pair<ViewController::Ptr, std::shared_ptr<ScrollView>>(const Log&, const Rect&)> make;
    std::function<std::size_t(ScrollView&)> shown;
  };
  const std::vector<Case> cases = {
      {"collection view", built<Grid>,
       [](ScrollView& list) { return static_cast<CollectionView&>(list).visibleCells().size(); }},
      {"table view", built<Rows>,
       [](ScrollView& list) { return static_cast<TableView&>(list).visibleCells().size(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto log = std::make_shared<QStringList>();
    auto made = c.make(log, window()->bounds());
    auto screen = std::move(made.first);
    const auto list = made.second;
    // The screen's view stays in the window after the screen goes, as a view some other owner still holds.
    const auto view = screen->view();
    view->setFrame(window()->bounds());
    window()->addSubview(view);
    view->layoutIfNeeded();
    list->layoutIfNeeded();
    const std::size_t shown = c.shown(*list);
    ASSERT_GT(shown, 0u);

    driver().swipe({100, 450}, {100, 150}, 0.08);
    ASSERT_TRUE(list->isDecelerating());
    const double flungTo = list->contentOffset().y;
    screen.reset();
    ASSERT_EQ(log->last(), "destroyed");
    log->clear();

    ASSERT_TRUE(driver().runUntil([&] { return !list->isDecelerating(); }));
    EXPECT_GT(list->contentOffset().y, flungTo + 100);
    EXPECT_EQ(*log, QStringList());
    EXPECT_LE(c.shown(*list), shown);
    view->removeFromSuperview();
  }
}

}  // namespace
