#include "Platform/UI/Lists/TableView.h"

#include "tests/support/UIDriver.h"

#include <QStringList>

using namespace ui;

namespace {

class Log : public TableViewDataSource, public TableViewDelegate {
 public:
  QStringList calls;
  int numberOfRowsInSection(TableView&, int) override { return 200; }
  TableViewCell::Ptr cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
    auto cell = tv.dequeueReusableCellWithIdentifier("c");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "c");
    }
    cell->textLabel()->setText(QString::number(p.row));
    return cell;
  }
  void scrollViewWillBeginDragging(ScrollView&) override { calls << "willBeginDragging"; }
  void scrollViewWillEndDragging(ScrollView&, const Point&, Point*) override { calls << "willEndDragging"; }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    calls << QString("didEndDragging %1").arg(decelerate);
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { calls << "didEndDecelerating"; }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override { calls << "select " + p.toString(); }
};

class TouchScrollingTest : public korrintest::UITestCase {};

TEST_F(TouchScrollingTest, AFingerDragsFlicksAndTapsATable) {
  auto log = std::make_shared<Log>();
  auto table = std::make_shared<TableView>(window()->bounds());
  table->setDataSource(log);
  table->setDelegate(log);
  window()->addSubview(table);
  table->layoutIfNeeded();

  // A slow drag up by 200 points: the content follows the finger (less the recogniser's start distance).
  driver().pan({100, 500}, {100, 300}, 1.0, 20);
  EXPECT_EQ(log->calls.first(), "willBeginDragging");
  EXPECT_NEAR(table->contentOffset().y, 200, 1e-6);
  driver().runUntil([&] { return !table->isDecelerating(); });

  // A finger that stands still before it lifts leaves the content where it put it.
  table->setContentOffset({0, 0});
  driver().pan({100, 500}, {100, 300}, 0.5, 20, false);
  advance(0.3);
  driver().touchUp({100, 300});
  EXPECT_FALSE(table->isDecelerating());
  EXPECT_NEAR(table->contentOffset().y, 200, 1e-6);

  // A quick flick keeps going after the finger lifts and comes to rest later.
  log->calls.clear();
  const double before = table->contentOffset().y;
  driver().swipe({100, 500}, {100, 300}, 0.1);
  EXPECT_EQ(log->calls, QStringList({"willBeginDragging", "willEndDragging", "didEndDragging 1"}));
  EXPECT_TRUE(table->isDecelerating());
  driver().runUntil([&] { return !table->isDecelerating(); }, 5);
  EXPECT_GT(table->contentOffset().y, before + 400);
  EXPECT_EQ(log->calls.last(), "didEndDecelerating");

  // A tap on a cell selects its row.
  log->calls.clear();
  table->setContentOffset({0, 0});
  driver().tapAt({100, 44 * 3 + 10});
  EXPECT_EQ(log->calls, QStringList({"select 0-3"}));
}

}  // namespace

#include "Platform/UI/Controllers/ColorLayerNavigationController.h"
#include "Platform/UI/Controllers/NavigationBar.h"

namespace {

TEST_F(TouchScrollingTest, NavigationBarShowsATranslucentColourLayer) {
  auto root = std::make_shared<ViewController>();
  auto nav = ColorLayerNavigationController::withRootViewController(root);
  window()->setRootView(nav->view());
  nav->view()->setFrame(window()->bounds());
  nav->view()->layoutIfNeeded();
  nav->setBarColor(Color::red());
  const auto& layer = nav->colorLayer();
  EXPECT_EQ(layer->superview(), nav->navigationBar());
  EXPECT_EQ(nav->navigationBar()->subviews().front(), layer);
  EXPECT_EQ(layer->frame().minY(), -20);
  EXPECT_EQ(layer->frame().height(), nav->navigationBar()->bounds().height() + 20);
  EXPECT_DOUBLE_EQ(layer->alpha(), 0.85);
  EXPECT_TRUE(nav->navigationBar()->isTranslucent());
  nav->setBarColor(std::nullopt);
  EXPECT_TRUE(layer->isHidden());
}

}  // namespace

#include "Platform/UI/Controllers/PageViewController.h"

namespace {

class Pages : public PageViewControllerDataSource, public PageViewControllerDelegate {
 public:
  std::vector<ViewController::Ptr> pages;
  QStringList log;
  Pages() {
    for (int i = 0; i < 3; ++i) {
      auto page = std::make_shared<ViewController>();
      page->setTag(i);
      pages.push_back(page);
    }
  }
  ViewController::Ptr viewControllerBeforeViewController(PageViewController&, const ViewController::Ptr& c) override {
    return c->tag() > 0 ? pages[c->tag() - 1] : nullptr;
  }
  ViewController::Ptr viewControllerAfterViewController(PageViewController&, const ViewController::Ptr& c) override {
    return c->tag() < 2 ? pages[c->tag() + 1] : nullptr;
  }
  void willTransitionToViewControllers(PageViewController&, const std::vector<ViewController::Ptr>& p) override {
    QStringList tags;
    for (const auto& c : p) {
      tags << QString::number(c->tag());
    }
    log << "will " + tags.join(",");
  }
  void didFinishAnimating(PageViewController& pvc, bool, const std::vector<ViewController::Ptr>& previous,
                          bool completed) override {
    log << QString("did %1->%2 %3")
               .arg(previous.front()->tag())
               .arg(pvc.viewControllers().front()->tag())
               .arg(completed);
  }
};

TEST_F(TouchScrollingTest, PageViewControllerTurnsPagesByDragging) {
  auto pages = std::make_shared<Pages>();
  auto pvc = std::make_shared<PageViewController>();
  pvc->setDataSource(pages);
  pvc->setDelegate(pages);
  window()->addSubview(pvc->view());
  pvc->view()->setFrame(window()->bounds());
  pvc->setViewControllers({pages->pages[0]}, PageViewControllerNavigationDirection::Forward, false);
  pvc->view()->layoutIfNeeded();
  auto scroll = pvc->scrollView();
  const double w = scroll->bounds().width();
  EXPECT_EQ(scroll->contentOffset().x, w);
  // Nothing before the first page.
  scroll->flick({200, 0}, {-800, 0});
  advance(1);
  EXPECT_EQ(pvc->viewControllers().front()->tag(), 0);
  scroll->flick({-200, 0}, {800, 0});
  advance(1);
  EXPECT_EQ(pvc->viewControllers().front()->tag(), 1);
  EXPECT_EQ(pages->pages[1]->parentViewController(), pvc);
  EXPECT_EQ(pages->pages[0]->parentViewController(), nullptr);
  EXPECT_EQ(scroll->contentOffset().x, w);
  // A short drag springs back: not completed.
  scroll->flick({-50, 0}, {0, 0});
  advance(1);
  EXPECT_EQ(pvc->viewControllers().front()->tag(), 1);
  EXPECT_EQ(pages->log, QStringList({"will 1", "did 0->0 0", "will 1", "did 0->1 1", "will 0,2", "did 1->1 0"}));
}

}  // namespace

#include "Platform/UI/Lists/CollectionViewFlowLayout.h"

namespace {

class Items : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  QStringList log;
  int numberOfItemsInSection(CollectionView&, int) override { return 30; }
  CollectionViewCell::Ptr cellForItemAtIndexPath(CollectionView& cv, const IndexPath& p) override {
    return cv.dequeueReusableCellWithReuseIdentifier("i", p);
  }
  void didSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override { log << p.toString(); }
};

TEST_F(TouchScrollingTest, ATapOnAnItemSelectsIt) {
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->setItemSize({100, 100});
  auto items = std::make_shared<Items>();
  auto cv = std::make_shared<CollectionView>(window()->bounds(), layout);
  cv->registerClass([] { return std::make_shared<CollectionViewCell>(); }, "i");
  cv->setDataSource(items);
  cv->setDelegate(items);
  window()->addSubview(cv);
  cv->layoutIfNeeded();
  driver().tapAt({50, 50});
  driver().pan({50, 500}, {50, 300}, 0.5, 10);  // a drag is no tap
  EXPECT_EQ(items->log, QStringList({"0-0"}));
}

}  // namespace
