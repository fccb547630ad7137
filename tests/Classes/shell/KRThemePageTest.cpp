/*
 * Checks a layout that stacks items under a column picked by comparing bottoms, and the theme page
 * that uses it. Flow feeds the layout its columns and heights, and the expected slots are followed
 * column by column beside the layout's own records. The page tests tap cells and watch the skin
 * manager's current theme, the in-use marks and the drawn pixels. That manager is shared between
 * tests, so the fixture puts the default theme back before and after each.
 */
#include "tests/support/UIDriver.h"

#include "Classes/shell/KRThemeCollectionViewCell.h"
#include "Classes/shell/KRThemeViewController.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRWaterFlowLayout.h"

#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Columns and item heights for the layout, and the items' count for its collection view.
class Flow : public ui::CollectionViewDataSource,
             public KRCollecitonViewDelegateWaterFlowLayout,
             public KRCollectionViewDataSourceWaterFlowLayout {
 public:
  int columns = 2;
  std::vector<double> heights;

  // The heights list also sets the item count, so an index below that count is valid for the
  // unchecked lookup in flowLayout().
  int numberOfItemsInSection(ui::CollectionView&, int) override { return static_cast<int>(heights.size()); }
  ui::CollectionViewCell::Ptr cellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& p) override {
    return view.dequeueReusableCellWithReuseIdentifier("cell", p);
  }
  int numberOfColumnsInFlowLayout(KRWaterFlowLayout&) override { return columns; }
  double flowLayout(KRWaterFlowLayout&, int index) override { return heights[static_cast<std::size_t>(index)]; }
};

class KRWaterFlowLayoutTest : public korrintest::TestCase {
 protected:
  // A collection view of the width, laid out once.
  void lay(double width) {
    // Each call builds a new layout and view, so nothing placed by an earlier case carries over;
    // only flow is kept. Delegate, data source and cell class are set before layoutIfNeeded(),
    // which lays the columns out.
    layout = std::make_shared<KRWaterFlowLayout>();
    layout->setLayoutDelegate(flow);
    layout->setLayoutDataSource(flow);
    view = std::make_shared<ui::CollectionView>(ui::Rect(0, 0, width, 600), layout);
    view->registerClass([] { return std::make_shared<ui::CollectionViewCell>(); }, "cell");
    view->setDataSource(flow);
    view->layoutIfNeeded();
  }
  // The slot an item was given, before the inset.
  ui::Rect slot(int item) const {
    return layout->attributes()[static_cast<std::size_t>(item)].frame.insetBy(-KRWaterFlowLayout::kItemInset,
                                                                             -KRWaterFlowLayout::kItemInset);
  }

  std::shared_ptr<Flow> flow = std::make_shared<Flow>();
  KRWaterFlowLayout::Ptr layout;
  ui::CollectionView::Ptr view;
};

TEST_F(KRWaterFlowLayoutTest, ItemsGoUnderTheColumnTheWholePointScanFinds) {
  struct Case {
    std::string name;
    int columns;
    std::vector<double> heights;
    std::vector<int> columnOf;
    std::vector<double> tops;
  };
  // In the first case items 0 and 1 fill the top row. Both bottoms are then 100, so item 2 stays
  // in column 1, where item 1 went; that makes the bottoms 100 and 150, and item 3 goes to column
  // 0 at 100.
  const std::vector<Case> cases{
      {"equal whole bottoms keep the previous item's column", 2, {100, 100, 50, 50}, {0, 1, 1, 0}, {0, 0, 100, 100}},
      {"a whole lower bottom wins", 3, {100, 100, 200, 30}, {0, 1, 2, 0}, {0, 0, 0, 100}},
      // 100.5 floors to 100, below the running 100.5, so the later of the two equal columns takes it.
      {"a fractional bottom equal to the running value wins", 3, {100.5, 100.5, 200, 30}, {0, 1, 2, 1},
       {0, 0, 0, 100.5}},
      {"fewer items than columns", 3, {40}, {0}, {0}},
      {"no items", 2, {}, {}, {}},
      {"a long run", 3, {70, 20, 45.5, 12, 33, 90, 12.25, 60, 15, 41, 77, 18},
       {0, 1, 2, 1, 1, 2, 1, 0, 1, 1, 0, 1}, {0, 0, 0, 20, 32, 45.5, 65, 70, 77.25, 92.25, 130, 133.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flow->columns = c.columns;
    flow->heights = c.heights;
    lay(300);
    const double cellWidth = 300.0 / c.columns;
    EXPECT_EQ(layout->cellWidth(), cellWidth);
    EXPECT_EQ(layout->padding(), 0);
    ASSERT_EQ(layout->attributes().size(), c.heights.size());
    ASSERT_EQ(layout->cellPosition().size(), c.heights.size());
    std::vector<double> bottoms(static_cast<std::size_t>(c.columns), 0);
    // Only columns that hold an item have an index list: one item in three columns gives one list,
    // no items gives none.
    std::vector<std::vector<int>> indexes(std::min(c.heights.size(), static_cast<std::size_t>(c.columns)));
    for (std::size_t i = 0; i < c.heights.size(); ++i) {
      SCOPED_TRACE(i);
      const int column = c.columnOf[i];
      const int x = static_cast<int>(std::floor(column * cellWidth));
      const auto& a = layout->attributes()[i];
      EXPECT_EQ(a.indexPath, ui::IndexPath::indexPathForItem(static_cast<int>(i), 0));
      // The slot shrinks by 5 points on each side. Item 3 of the second case has the slot (0, 100,
      // 100, 30) and so the frame (5, 105, 90, 20).
      EXPECT_EQ(a.frame, ui::Rect(x + 5, c.tops[i] + 5, cellWidth - 10, c.heights[i] - 10));
      // Never over the item above it: it starts at its column's bottom.
      EXPECT_EQ(c.tops[i], bottoms[static_cast<std::size_t>(column)]);
      bottoms[static_cast<std::size_t>(column)] = c.tops[i] + c.heights[i];
      // The recorded position keeps the bottom of the whole slot, not of the inset frame; for that
      // same item it is 130, where the next one in the column would start.
      EXPECT_EQ(layout->cellPosition()[i], (KRWaterFlowLayout::CellPosition{x, c.tops[i] + c.heights[i]}));
      indexes[static_cast<std::size_t>(column)].push_back(static_cast<int>(i));
    }
    EXPECT_EQ(layout->cellIndex(), indexes);
    for (std::size_t col = 0; col < indexes.size(); ++col) {
      ASSERT_FALSE(layout->heightForCell()[col].empty());
      EXPECT_EQ(layout->heightForCell()[col].back(), bottoms[col]);
    }
    const double tallest = c.heights.empty() ? 0 : *std::max_element(bottoms.begin(), bottoms.end());
    // The content ends at the longest column, inset included. The long run's columns end at 207,
    // 151.25 and 135.5, so the height is 207.
    EXPECT_EQ(layout->contentHeight(), tallest);
    EXPECT_EQ(view->contentSize(), ui::Size(300, tallest));
  }
}

TEST_F(KRWaterFlowLayoutTest, RectQueriesBoundsChangesAndMissingColumns) {
  flow->columns = 3;
  flow->heights = {100, 100, 200, 30};
  lay(300);
  auto items = [&](const ui::Rect& rect) {
    std::vector<int> found;
    for (const auto& a : layout->layoutAttributesForElementsInRect(rect)) found.push_back(a.indexPath.item());
    return found;
  };
  EXPECT_EQ(items({0, 0, 300, 50}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(items({0, 110, 300, 10}), (std::vector<int>{2, 3}));
  EXPECT_EQ(items({0, 95, 100, 10}), std::vector<int>{});  // the inset gap between items 0 and 3
  EXPECT_EQ(items({0, 300, 300, 100}), std::vector<int>{});
  EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({3, 0})->frame, ui::Rect(5, 105, 90, 20));
  // Index paths are written here item first, then section: item 4 is past the last one, and
  // section 1 does not exist.
  EXPECT_FALSE(layout->layoutAttributesForItemAtIndexPath({4, 0}).has_value());
  EXPECT_FALSE(layout->layoutAttributesForItemAtIndexPath({0, 1}).has_value());

  // A new width alone does not lay the columns out again.
  view->setFrame({0, 0, 150, 600});
  // A layout pass after the resize still uses the old 300 / 3 = 100; reloadData() is what brings
  // in the new width, 150 / 3 = 50.
  view->layoutIfNeeded();
  EXPECT_EQ(layout->cellWidth(), 100);
  view->reloadData();
  EXPECT_EQ(layout->cellWidth(), 50);

  // Without columns nothing is placed, and nothing breaks.
  flow->columns = 0;
  view->reloadData();
  EXPECT_TRUE(layout->attributes().empty());
  EXPECT_EQ(layout->contentHeight(), 0);
  layout->setLayoutDataSource({});
  view->reloadData();
  EXPECT_TRUE(layout->layoutAttributesForElementsInRect({0, 0, 300, 600}).empty());
}

// The page, counting how often it fills a cell.
class CountingThemePage : public KRThemeViewController {
 public:
  int filled = 0;
  ui::CollectionViewCell::Ptr cellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& p) override {
    // Counts the request and leaves the filling to the real page, so the number rises once for
    // each cell the grid asks for.
    ++filled;
    return KRThemeViewController::cellForItemAtIndexPath(view, p);
  }
};

QColor at(const QImage& shot, double x, double y) {
  return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
}

class KRThemePageTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    KRSkinManager::shareInstance()->setCurrentThemeName("default");
  }
  void TearDown() override {
    KRSkinManager::shareInstance()->setCurrentThemeName("default");
    korrintest::UITestCase::TearDown();
  }

  // The page as the root of a navigation stack in the window.
  std::shared_ptr<CountingThemePage> show() {
    auto page = std::make_shared<CountingThemePage>();
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(page));
    advance(1.0);
    return page;
  }
  static std::shared_ptr<KRThemeCollectionViewCell> cell(KRThemeViewController& page, int item) {
    // Asks the collection view for a cell it already holds, not the page for a new one, so looking
    // up cells leaves the fill count alone. The result is null when there is no cell or it has
    // another class.
    return std::dynamic_pointer_cast<KRThemeCollectionViewCell>(
        page.collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(item, 0)));
  }
  static QStringList marks(KRThemeViewController& page) {
    QStringList texts;
    for (int i = 0; i < 3; ++i) texts << cell(page, i)->applyLabel()->text();
    return texts;
  }
};

TEST_F(KRThemePageTest, OnANarrowScreenTheThirdThemeGoesUnderTheFirst) {
  // The screen is set before the page is made, because the grid takes its width from it: 320 - 2 *
  // 5 = 310, and half of that is 155 a column.
  ui::Screen::mainScreen().configure({320, 568}, 2);
  auto page = std::make_shared<KRThemeViewController>();
  const auto& grid = page->collectionView();
  EXPECT_EQ(grid->frame(), ui::Rect(5, 5, 310, 568));
  EXPECT_EQ(grid->backgroundColor(), ui::Color::clear());
  grid->layoutIfNeeded();
  const auto layout = page->waterFlowLayout();
  EXPECT_EQ(layout->numberOfColumns(), 2);
  EXPECT_EQ(layout->cellWidth(), 155);
  const double font = ui::Font::systemFontSize();
  const auto frame = [&](int item) { return layout->attributes()[static_cast<std::size_t>(item)].frame; };
  EXPECT_EQ(frame(0), ui::Rect(5, 5, 145, 99 + font - 10));
  EXPECT_EQ(frame(1), ui::Rect(160, 5, 145, 100 + font - 10));
  // The first item is one point shorter than the second, so column 0 ends at 99 + font and column
  // 1 at 100 + font. That point is what sends the third item to column 0; at equal whole heights
  // it would stay under the second, as in the layout test's first case.
  EXPECT_EQ(frame(2), ui::Rect(5, 99 + font + 5, 145, 100 + font - 10));
  EXPECT_EQ(layout->contentHeight(), 199 + 2 * font);
}

TEST_F(KRThemePageTest, TappingAThemeAppliesItAndTheInUseMarkFollows) {
  auto page = show();
  EXPECT_EQ(page->title(), "主题");
  const QStringList titles{"默认主题", "喵喵物语", "喜乐羊羊"};
  for (int i = 0; i < 3; ++i) {
    const auto c = cell(*page, i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->themeName()->text(), titles[i]);
    EXPECT_EQ(c->applyLabel()->textColor(), ui::Color::gray());
  }
  EXPECT_EQ(marks(*page), QStringList({"使用中", "使用", "使用"}));

  driver().tap(cell(*page, 1));
  advance(0.5);
  EXPECT_EQ(KRSkinManager::shareInstance()->currentThemeName(), "cat");
  EXPECT_EQ(marks(*page), QStringList({"使用", "使用中", "使用"}));

  // The theme in use again: the same marks, but the grid is filled anew.
  const int before = page->filled;
  driver().tap(cell(*page, 1));
  advance(0.5);
  EXPECT_EQ(KRSkinManager::shareInstance()->currentThemeName(), "cat");
  EXPECT_EQ(marks(*page), QStringList({"使用", "使用中", "使用"}));
  // Three themes, each filled once: choosing the current theme again reloads the grid exactly one
  // time.
  EXPECT_EQ(page->filled, before + 3);

  driver().tap(cell(*page, 2));
  advance(0.5);
  EXPECT_EQ(KRSkinManager::shareInstance()->currentThemeName(), "sheep");
  EXPECT_EQ(marks(*page), QStringList({"使用", "使用", "使用中"}));
  EXPECT_TRUE(page->collectionView()->indexPathsForSelectedItems().empty());
}

TEST_F(KRThemePageTest, ScreenShowsWhiteCellsWithBorderedMarksOnTheMainBackground) {
  auto page = show();
  const auto third = cell(*page, 2);
  ASSERT_NE(third, nullptr);
  const auto& mark = third->applyLabel();
  EXPECT_EQ(mark->layer()->cornerRadius(), 2);
  EXPECT_EQ(mark->layer()->borderWidth(), 0.5);
  EXPECT_EQ(mark->layer()->borderColor(), ui::Color::fromHex(0xB5B4B4));
  const QImage shot = driver().screenshot(tempPath("theme.png"));

  const auto rgb = [&](const ui::Point& p) { return at(shot, p.x, p.y).rgb() & 0xFFFFFFu; };
  // Where no cell is: the main background through the clear grid (between the columns, under the right one).
  const ui::Rect firstCell = cell(*page, 0)->convertRectToView(cell(*page, 0)->bounds(), nullptr);
  // A null target view converts to window coordinates, in which the screenshot is read.
  const ui::Rect secondCell = cell(*page, 1)->convertRectToView(cell(*page, 1)->bounds(), nullptr);
  EXPECT_EQ(rgb({(firstCell.maxX() + secondCell.minX()) / 2, secondCell.maxY() + 40}), 0xF2F2F2u);
  // With three themes in two columns the right column has no second cell, so this point is bare
  // background.
  EXPECT_EQ(rgb({secondCell.midX(), secondCell.maxY() + 40}), 0xF2F2F2u);
  // The strip under the cover is the cell's own white, left of the title and between title and mark.
  const ui::Rect thirdCell = third->convertRectToView(third->bounds(), nullptr);
  EXPECT_EQ(rgb({thirdCell.minX() + 3, thirdCell.maxY() - 3}), 0xFFFFFFu);
  const ui::Rect markFrame = mark->convertRectToView(mark->bounds(), nullptr);
  EXPECT_EQ(rgb({markFrame.minX() - 3, markFrame.midY()}), 0xFFFFFFu);
  // The mark's border is drawn in the flag grey.
  const QColor border = at(shot, markFrame.midX(), markFrame.minY() + 0.1);
  // The border is half a point wide, one pixel at scale 2, so the probe sits 0.1 point inside the
  // top edge. A limit of 0xF0 is darker than both the white cell and the 0xF2F2F2 background.
  EXPECT_LT(border.red(), 0xF0);
}

}  // namespace
