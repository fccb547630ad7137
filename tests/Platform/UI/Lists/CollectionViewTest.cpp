/*
 * Checks a collection view by comparing frames, visible cells and selections with values worked
 * out by hand. The fixture owns a grid, which is both data source and delegate, and a flow layout;
 * a test configures them and then calls make(), which builds the list and lays it out. During
 * layout the list asks the grid for cells, and the grid gets them from the list's own dequeue
 * calls, so the log shows what was asked for and the counter what was really built. The custom
 * layout test builds its list itself. Index paths are written row first, but their text form puts
 * the section first.
 */
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"

#include "tests/support/TestCase.h"

#include <QStringList>

using namespace ui;

namespace {

class Grid : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  // One entry for each section, holding its item count: {3, 3} is two sections of three items.
  std::vector<int> counts{10};
  QStringList log;
  // Counts runs of the cell factory, not requests for cells, so handing out a reused cell leaves
  // it unchanged.
  int made = 0;
  std::set<IndexPath> locked;
  std::map<IndexPath, Size> sizes;

  int numberOfSectionsInCollectionView(CollectionView&) override { return static_cast<int>(counts.size()); }
  int numberOfItemsInSection(CollectionView&, int s) override { return counts[s]; }
  CollectionViewCell::Ptr cellForItemAtIndexPath(CollectionView& cv, const IndexPath& p) override {
    log << "cell " + p.toString();
    return cv.dequeueReusableCellWithReuseIdentifier("cell", p);
  }
  CollectionReusableView::Ptr viewForSupplementaryElementOfKind(CollectionView& cv, const QString& kind,
                                                                const IndexPath& p) override {
    return cv.dequeueReusableSupplementaryViewOfKind(kind, "head", p);
  }
  bool shouldSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override { return locked.count(p) == 0; }
  void didSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override { log << "select " + p.toString(); }
  void didDeselectItemAtIndexPath(CollectionView&, const IndexPath& p) override { log << "deselect " + p.toString(); }
  // An item without an entry gives nullopt, which leaves it at the layout's itemSize.
  std::optional<Size> sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& p) override {
    auto it = sizes.find(p);
    return it == sizes.end() ? std::nullopt : std::optional<Size>(it->second);
  }
};

class CollectionViewTest : public korrintest::TestCase {
 protected:
  // Counts and layout settings that the first pass should see go in before this call, because the
  // closing layoutIfNeeded already asks for cells. The factories are registered ahead of it for
  // the same reason: the grid dequeues by the names "cell" and "head".
  void make(const Rect& frame = Rect(0, 0, 320, 400)) {
    cv = std::make_shared<CollectionView>(frame, layout);
    cv->registerClass(
        [this] {
          ++grid->made;
          return std::make_shared<CollectionViewCell>();
        },
        "cell");
    cv->registerClassForSupplementaryViewOfKind([] { return std::make_shared<CollectionReusableView>(); },
                                                CollectionElementKindSectionHeader, "head");
    cv->setDataSource(grid);
    cv->setDelegate(grid);
    cv->layoutIfNeeded();
  }
  // Held here for the whole test, since a list keeps only a weak hold on its data source.
  std::shared_ptr<Grid> grid = std::make_shared<Grid>();
  CollectionViewFlowLayout::Ptr layout = std::make_shared<CollectionViewFlowLayout>();
  CollectionView::Ptr cv;
};

TEST_F(CollectionViewTest, FlowLayoutPlacesLinesWithInsetsAndSpreadsSpareRoom) {
  layout->setItemSize({100, 100});
  layout->setSectionInset({10, 5, 10, 5});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(4);
  grid->counts = {4};
  make();
  auto frame = [&](int i) { return cv->layoutAttributesForItemAtIndexPath({i, 0})->frame; };
  // Three 100-point items in 310 points: 5 points spread between them.
  EXPECT_EQ(frame(0), Rect(5, 10, 100, 100));
  EXPECT_EQ(frame(1), Rect(110, 10, 100, 100));
  EXPECT_EQ(frame(2), Rect(215, 10, 100, 100));
  // The fourth item centres in the inset width: 5 + (310 - 100) / 2 = 110. Its line starts at 10 +
  // 100 + 4 = 114.
  EXPECT_EQ(frame(3), Rect(110, 114, 100, 100));  // a lone item sits in the middle
  EXPECT_EQ(cv->contentSize(), Size(320, 10 + 100 + 4 + 100 + 10));

  // Negative insets let items reach past the edges; a taller item centres its line.
  layout->setSectionInset({-20, -10, 0, -10});
  layout->setMinimumInteritemSpacing(10);
  grid->sizes[IndexPath(1, 0)] = {100, 120};
  cv->reloadData();
  // The insets widen the line to 320 + 10 + 10 = 340 points, so 40 spare points make two gaps of
  // 20, above the minimum of 10. The line starts at -20 and is 120 high, which puts a 100-point
  // item at -20 + 10 = -10.
  EXPECT_EQ(frame(0), Rect(-10, -10, 100, 100));
  EXPECT_EQ(frame(1), Rect(110, -20, 100, 120));
  EXPECT_EQ(frame(2), Rect(230, -10, 100, 100));

  // Sideways: lines become columns.
  layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
  // The minimum spacing of 10 from the step before still holds and decides the count: four items
  // would need 430 of the 400 points, while with no spacing all four would fit.
  layout->setSectionInset({});
  grid->sizes.clear();
  cv->reloadData();
  // Three fit in a 400-point column (spread 50 apart); the fourth starts the next column alone, centred.
  EXPECT_EQ(frame(0), Rect(0, 0, 100, 100));
  EXPECT_EQ(frame(2), Rect(0, 300, 100, 100));
  EXPECT_EQ(frame(3), Rect(104, 150, 100, 100));
  EXPECT_EQ(cv->contentSize(), Size(204, 400));
}

TEST_F(CollectionViewTest, ReuseKeepsOnlyVisibleCellsAndSelectionHonoursTheVeto) {
  layout->setItemSize({100, 100});
  layout->setMinimumLineSpacing(0);
  grid->counts = {3000};
  make();
  // Three items fit across 320 points and four lines into 400, which gives 12.
  EXPECT_EQ(cv->visibleCells().size(), 12u);
  for (int i = 0; i < 100; ++i) {
    cv->setContentOffset({0, i * 400.0});
  }
  // Each jump is a full screen of 400 points, so no cell stays visible from one step to the next.
  // Without reuse the 100 screens would build about 1200 cells; the limit leaves room for three
  // beyond the visible 12.
  EXPECT_LE(grid->made, 15);
  EXPECT_EQ(cv->indexPathsForVisibleItems().front(), IndexPath(99 * 12, 0));

  cv->setContentOffset({0, 0});
  cv->setAllowsMultipleSelection(true);
  grid->locked = {IndexPath(1, 0)};
  // Cleared after the scroll back to the top, so that the cell requests it caused don't mix with
  // the selection calls compared below.
  grid->log.clear();
  cv->tapAtPoint({10, 10});
  cv->tapAtPoint({150, 10});  // vetoed
  cv->tapAtPoint({250, 10});
  // With multiple selection on, a tap on a selected item deselects it, so only item 2 is left. The
  // vetoed tap on item 1 leaves neither a log entry nor a selection.
  cv->tapAtPoint({10, 10});
  EXPECT_EQ(grid->log, QStringList({"select 0-0", "select 0-2", "deselect 0-0"}));
  EXPECT_EQ(cv->indexPathsForSelectedItems(), std::vector<IndexPath>({{2, 0}}));
  EXPECT_TRUE(cv->cellForItemAtIndexPath({2, 0})->isSelected());
  cv->selectItemAtIndexPath(IndexPath(5, 0), false, CollectionViewScrollPositionNone);
  EXPECT_EQ(cv->indexPathsForSelectedItems().size(), 2u);
  // A reload drops the whole selection, both the tapped item and the one selected from code.
  cv->reloadData();
  EXPECT_TRUE(cv->indexPathsForSelectedItems().empty());
}

TEST_F(CollectionViewTest, PinnedHeadersStayOnTopUntilTheNextSectionPushesThem) {
  layout->setItemSize({320, 100});
  // Only the height counts when scrolling vertically: the width of 0 still gives a header as wide
  // as the list, 320.
  layout->setHeaderReferenceSize({0, 30});
  layout->setSectionInset({-10, 0, 0, 0});
  layout->setMinimumLineSpacing(0);
  layout->setSectionHeadersPinToVisibleBounds(true);
  grid->counts = {3, 3};
  make();
  // Section 0: header 0..30, items from 20 (inset -10), 300 long, ends at 320.
  auto header = [&](int s) { return cv->supplementaryViewForElementKind(CollectionElementKindSectionHeader, {0, s}); };
  ASSERT_TRUE(header(0));
  EXPECT_EQ(header(0)->frame(), Rect(0, 0, 320, 30));
  cv->setContentOffset({0, 100});
  EXPECT_EQ(header(0)->frame(), Rect(0, 100, 320, 30));
  // Headers lie above the cells.
  const auto& subviews = cv->subviews();
  const auto at = std::find(subviews.begin(), subviews.end(), header(0));
  // Later subviews lie on top, so no cell may come after the header. Other views, such as the
  // second header, may.
  for (auto it = at; it != subviews.end(); ++it) {
    EXPECT_FALSE(std::dynamic_pointer_cast<CollectionViewCell>(*it));
  }
  cv->setContentOffset({0, 300});
  // Pinned at the offset it would cover 300..330, but its section ends at 320, so it stops at 320
  // - 30 = 290.
  EXPECT_EQ(header(0)->frame(), Rect(0, 290, 320, 30));  // pushed up by section 1 at 320
  EXPECT_EQ(header(1)->frame(), Rect(0, 320, 320, 30));
  // The content is 640 high in a 400-point view, so this offset is past the scroll end of 240 and
  // must be taken unclamped. Section 0 is wholly above it and gives up its header, while the
  // header of section 1 moves from 320 to 400.
  cv->setContentOffset({0, 400});
  EXPECT_FALSE(header(0));
  EXPECT_EQ(header(1)->frame(), Rect(0, 400, 320, 30));
}

// A custom layout: items on a diagonal; it re-prepares when the width changes.
class Diagonal : public CollectionViewLayout {
 public:
  // Counts preparations, to tell a plain scroll from an invalidated layout.
  int prepared = 0;
  void prepareLayout() override { ++prepared; }
  Size collectionViewContentSize() override {
    const int n = collectionView()->numberOfItemsInSection(0);
    return {n * 50.0, n * 50.0};
  }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override {
    std::vector<CollectionViewLayoutAttributes> all;
    for (int i = 0; i < collectionView()->numberOfItemsInSection(0); ++i) {
      // The attributes can be read unchecked because the method below returns a value for every
      // row.
      if (auto a = layoutAttributesForItemAtIndexPath({i, 0}); a->frame.intersects(rect)) {
        all.push_back(*a);
      }
    }
    return all;
  }
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& p) override {
    return CollectionViewLayoutAttributes::forCell(p, {p.row * 50.0, p.row * 50.0, 50, 50});
  }
  // Compares with the width field, which the test sets by hand; prepareLayout doesn't update it.
  bool shouldInvalidateLayoutForBoundsChange(const Rect& b) override { return b.width() != width; }
  double width = 200;
};

TEST_F(CollectionViewTest, CustomLayoutProtocol) {
  auto diagonal = std::make_shared<Diagonal>();
  grid->counts = {20};
  cv = std::make_shared<CollectionView>(Rect(0, 0, 200, 200), diagonal);
  cv->registerClass([] { return std::make_shared<CollectionViewCell>(); }, "cell");
  cv->setDataSource(grid);
  cv->layoutIfNeeded();
  EXPECT_EQ(diagonal->prepared, 1);
  EXPECT_EQ(cv->contentSize(), Size(1000, 1000));
  // Items 0 to 3 fill the diagonal up to 200; item 4 begins exactly at the corner and doesn't
  // count as visible.
  EXPECT_EQ(cv->visibleCells().size(), 4u);
  EXPECT_EQ(cv->indexPathForItemAtPoint({175, 160}), IndexPath(3, 0));
  EXPECT_EQ(cv->indexPathForItemAtPoint({10, 160}), std::nullopt);
  cv->setContentOffset({100, 100});
  EXPECT_EQ(diagonal->prepared, 1);
  cv->setFrame({0, 0, 300, 200});
  diagonal->width = 300;
  // Both new widths differ from the stored one, 300 from 200 and then 250 from 300, yet by the end
  // of layoutIfNeeded the two changes together have cost only one more preparation.
  cv->setFrame({0, 0, 250, 200});
  cv->layoutIfNeeded();
  EXPECT_EQ(diagonal->prepared, 2);
}

}  // namespace
