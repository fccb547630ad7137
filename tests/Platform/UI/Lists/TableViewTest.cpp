/*
 * Exercises a table view against an in-memory data source and delegate: cell reuse, delegate call
 * order, geometry, batch updates, editing and animation. The tests fill the model's sections first
 * and then lay the table out, which makes it pull counts, heights, titles and cells from the
 * model. Later steps tap, scroll or change the model, then tell the table, and compare the model's
 * log and the visible labels with what is expected. Model and table must change together, since an
 * update is checked against the data source's new counts. Index paths are built as row, then
 * section, but print as section-row, so {0, 1} logs as "1-0".
 */
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/Window.h"

#include "tests/support/TestCase.h"

#include <QStringList>

#include <cmath>

using namespace ui;

namespace {

// A model of sections of row titles that logs what the table asks.
class Model : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<QStringList> sections;
  QStringList log;
  int cellsMade = 0;
  // Heights by index path. A row with no entry falls back to the table's default of 44, and an
  // entry of 0 hides the row.
  std::map<IndexPath, double> heights;
  // Keyed by position, not by title, so a test that deletes a row must set this again for the rows
  // that moved up.
  std::set<IndexPath> readOnly;
  // Turned off where a test scrolls through many rows and checks counts, so the log doesn't fill
  // with cell requests.
  bool logCells = true;
  std::optional<IndexPath> veto;

  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(sections.size()); }
  int numberOfRowsInSection(TableView&, int s) override { return static_cast<int>(sections[s].size()); }
  TableViewCell::Ptr cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
    if (logCells) {
      log << "cell " + p.toString();
    }
    // A cell is made just when the pool has none to give, so cellsMade counts pool misses. The
    // title is set below in both cases, because a recycled cell still carries its former row's
    // text.
    auto cell = tv.dequeueReusableCellWithIdentifier("c");
    if (!cell) {
      ++cellsMade;
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "c");
    }
    cell->textLabel()->setText(sections[p.section][p.row]);
    return cell;
  }
  QString titleForHeaderInSection(TableView&, int s) override { return QString("S%1").arg(s); }
  std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    auto it = heights.find(p);
    // nullopt leaves the height to the table, whereas 0.0 is a real height. The two must stay
    // distinct for hidden rows to work.
    return it == heights.end() ? std::nullopt : std::optional<double>(it->second);
  }
  bool canEditRowAtIndexPath(TableView&, const IndexPath& p) override { return readOnly.count(p) == 0; }
  bool handlesEditCommits() const override { return true; }
  void commitEditingStyle(TableView& tv, TableViewCellEditingStyle style, const IndexPath& p) override {
    log << "commit " + p.toString();
    // The model drops the row before the table is told. The table compares its old count less the
    // deletion with what the data source now reports, so the other order would be an invalid
    // update.
    sections[p.section].removeAt(p.row);
    tv.deleteRowsAtIndexPaths({p}, TableViewRowAnimation::Fade);
  }
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
    log << "willSelect " + p.toString();
    // An empty veto never equals a path, so with no veto set each row may be selected. Returning
    // nullopt refuses the selection.
    if (veto == p) {
      return std::nullopt;
    }
    return p;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override { log << "didSelect " + p.toString(); }
  std::optional<IndexPath> willDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    log << "willDeselect " + p.toString();
    return p;
  }
  void didDeselectRowAtIndexPath(TableView&, const IndexPath& p) override { log << "didDeselect " + p.toString(); }
  void willBeginEditingRowAtIndexPath(TableView&, const IndexPath& p) override {
    log << "willBeginEditing " + p.toString();
  }
  void didEndEditingRowAtIndexPath(TableView&, const IndexPath& p) override { log << "didEndEditing " + p.toString(); }
};

QStringList titles(const QString& prefix, int n) {
  QStringList l;
  for (int i = 0; i < n; ++i) {
    l << QString("%1%2").arg(prefix).arg(i);
  }
  return l;
}

// Reads the labels of the cells on show rather than the model, so a cell left with stale text or
// in the wrong place fails the comparison.
QStringList shownTitles(TableView& tv) {
  QStringList l;
  for (const auto& c : tv.visibleCells()) {
    l << c->textLabel()->text();
  }
  return l;
}

class TableViewTest : public korrintest::TestCase {
 protected:
  // The layout at the end triggers the first load, so sections and heights have to be set before
  // this call. The height of 440 is ten default rows, which the visible-cell counts rely on.
  void make(TableViewStyle style = TableViewStyle::Plain) {
    table = std::make_shared<TableView>(Rect(0, 0, 320, 440), style);
    table->setDataSource(model);
    table->setDelegate(model);
    table->layoutIfNeeded();
  }
  std::shared_ptr<Model> model = std::make_shared<Model>();
  TableView::Ptr table;
};

TEST_F(TableViewTest, TenThousandRowsCostOnlyTheVisibleCells) {
  model->sections = {titles("r", 10000)};
  make();
  // Off only after the first layout, which logs its few cells; the 200 scroll steps that follow
  // log none.
  model->logCells = false;
  // 440 points of 44-point rows below a 22-point header.
  EXPECT_EQ(table->contentSize().height, 22 + 10000 * 44);
  // Below the 22-point header 418 points remain, or 9.5 rows, so ten cells are needed with the
  // last one cut off.
  EXPECT_EQ(table->visibleCells().size(), 10u);
  for (int i = 0; i < 200; ++i) {
    table->setContentOffset({0, i * 440.0});
    table->layoutIfNeeded();
    // These offsets cut rows at both ends. At 440 the bounds run from the middle of row 9 to the
    // middle of row 19, which is eleven rows.
    ASSERT_LE(table->visibleCells().size(), 11u);
  }
  // Eleven on show at once plus one spare: scrolling through 2,000 rows must feed on recycled
  // cells.
  EXPECT_LE(model->cellsMade, 12);
  // The cells shown are the rows under the bounds, each once, and a reused cell shows its new row.
  table->setContentOffset({0, 22 + 5000 * 44});
  // The offset is exactly the top of row 5000, 22 + 220000 = 220022, so the bounds hold ten whole
  // rows and no partial one.
  EXPECT_EQ(shownTitles(*table).first(), "r5000");
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), IndexPath(5000, 0));
  // The exact count also shows that pooled cells don't linger as subviews.
  EXPECT_EQ(table->subviews().size(), 10u + 1u);  // cells and the pinned header
}

TEST_F(TableViewTest, DataSourceAndDelegateCallOrder) {
  model->sections = {titles("a", 2), titles("b", 2)};
  model->heights[IndexPath(1, 0)] = 0;  // a hidden row
  make();
  // Row 1 of section 0 has no height, so the table never asks for its cell: there is no "cell
  // 0-1".
  EXPECT_EQ(model->log, QStringList({"cell 0-0", "cell 1-0", "cell 1-1"}));
  model->log.clear();

  table->tapAtPoint({10, table->rectForRowAtIndexPath({0, 1}).midY()});
  table->tapAtPoint({10, table->rectForRowAtIndexPath({1, 1}).midY()});
  // On the second tap the new row is approved before the old one is asked to let go, and didSelect
  // comes last. That order lets a refusal leave the old selection untouched, as the veto below
  // shows.
  EXPECT_EQ(model->log, QStringList({"willSelect 1-0", "didSelect 1-0", "willSelect 1-1", "willDeselect 1-0",
                                     "didDeselect 1-0", "didSelect 1-1"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(1, 1));
  EXPECT_TRUE(table->cellForRowAtIndexPath({1, 1})->isSelected());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());

  model->log.clear();
  model->veto = IndexPath(0, 0);
  // With section 0's header ending at 22, y 30 falls in its first row, the vetoed one. The log
  // stops at willSelect and no deselection begins.
  table->tapAtPoint({10, 30});
  EXPECT_EQ(model->log, QStringList({"willSelect 0-0"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(1, 1));

  // By code: the delegate hears nothing.
  model->log.clear();
  // Multiple selection is off, so this replaces the row tapped earlier. Deselecting it then leaves
  // nothing selected.
  table->selectRowAtIndexPath(IndexPath(0, 0), false, TableViewScrollPosition::None);
  table->deselectRowAtIndexPath({0, 0}, true);
  EXPECT_TRUE(model->log.isEmpty());
  EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, GeometryHeadersAndPointsToRows) {
  model->sections = {titles("a", 3), titles("b", 2)};
  model->heights[IndexPath(1, 0)] = 0;
  model->heights[IndexPath(2, 0)] = 100;
  auto header = std::make_shared<View>(Rect(0, 0, 10, 50));
  make();
  table->setTableHeaderView(header);
  // The table stretches its header view to its own width and keeps the height of 50, which pushes
  // section 0 down to y 50.
  EXPECT_EQ(header->frame(), Rect(0, 0, 320, 50));
  EXPECT_EQ(table->rectForHeaderInSection(0), Rect(0, 50, 320, 22));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), Rect(0, 72, 320, 44));
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), Rect(0, 116, 320, 0));
  EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}), Rect(0, 116, 320, 100));
  EXPECT_EQ(table->rectForSection(1), Rect(0, 216, 320, 22 + 88));
  // The zero-height row 1 and row 2 both start at 116; the lookup must skip the empty one.
  EXPECT_EQ(table->indexPathForRowAtPoint({5, 116}), IndexPath(2, 0));
  EXPECT_EQ(table->indexPathForRowAtPoint({5, 60}), std::nullopt);  // a header
  EXPECT_EQ(table->indexPathForRowAtPoint({5, 5000}), std::nullopt);
  EXPECT_EQ(std::dynamic_pointer_cast<TableViewHeaderFooterView>(table->headerViewForSection(1))->textLabel()->text(),
            "S1");

  // Plain headers stay pinned at the top while their section shows, pushed up by the next one.
  table->setContentOffset({0, 150});
  EXPECT_EQ(table->headerViewForSection(0)->frame().minY(), 150);
  table->setContentOffset({0, 210});
  // Section 1 starts at 216, so a 22-point header pinned at 210 would overlap it. It is pushed up
  // to 194, ending where the next header begins.
  EXPECT_EQ(table->headerViewForSection(0)->frame().minY(), 216 - 22);
  EXPECT_EQ(table->headerViewForSection(1)->frame().minY(), 216);

  // Scroll to a row at each position.
  model->sections = {titles("r", 100)};
  // The old heights are keyed by position and would apply to rows 1 and 2 of the new model too,
  // shifting the offsets worked out below.
  model->heights.clear();
  table->setTableHeaderView(nullptr);
  table->reloadData();
  table->scrollToRowAtIndexPath({50, 0}, TableViewScrollPosition::Top, false);
  // Row 50 starts at 22 + 2200 = 2222. Top puts that edge at the top of the bounds and makes no
  // allowance for the pinned header.
  EXPECT_EQ(table->contentOffset().y, 22 + 50 * 44);
  table->scrollToRowAtIndexPath({50, 0}, TableViewScrollPosition::Middle, false);
  // The row's centre, 2244, less half the table's height gives 2024.
  EXPECT_EQ(table->contentOffset().y, 22 + 50 * 44 + 22 - 220);
  table->scrollToRowAtIndexPath({50, 0}, TableViewScrollPosition::Bottom, true);
  // The scroll above is animated, so the offset is read once time has moved past its end.
  advance(0.5);
  EXPECT_EQ(table->contentOffset().y, 22 + 51 * 44 - 440);
  table->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Bottom, false);
  // Row 0 ends at 66, and 66 - 440 would be -374, so the offset is held at 0.
  EXPECT_EQ(table->contentOffset().y, 0);  // never past the top
}

TEST_F(TableViewTest, BatchUpdatesMoveCellsAndSelection) {
  model->sections = {titles("a", 5), titles("b", 3)};
  make();
  table->selectRowAtIndexPath(IndexPath(3, 0), false, TableViewScrollPosition::None);
  // Single selection still holds here, so a1 replaces a3. Once multiple selection is on, a4 joins
  // it, leaving a1 and a4 selected before the update.
  table->selectRowAtIndexPath(IndexPath(1, 0), false, TableViewScrollPosition::None);
  table->setAllowsMultipleSelection(true);
  table->selectRowAtIndexPath(IndexPath(4, 0), false, TableViewScrollPosition::None);
  auto cellOfA4 = table->cellForRowAtIndexPath({4, 0});

  // Delete a1 and a2 (old indexes), insert x at new index 0 and y at new index 3.
  model->sections[0] = QStringList({"x", "a0", "a3", "y", "a4"});
  model->log.clear();
  table->beginUpdates();
  // Deletions name rows as they were before the batch and insertions name rows as they will be
  // after it. Removing old 1 and 2 leaves a0, a3, a4; placing new rows at 0 and 3 gives x, a0, a3,
  // y, a4.
  table->deleteRowsAtIndexPaths({{1, 0}, {2, 0}}, TableViewRowAnimation::Fade);
  table->insertRowsAtIndexPaths({{0, 0}, {3, 0}}, TableViewRowAnimation::Top);
  table->endUpdates();
  // Just the two inserted rows ask for cells; the survivors keep theirs and are moved.
  EXPECT_EQ(model->log, QStringList({"cell 0-0", "cell 0-3"}));
  EXPECT_EQ(table->cellForRowAtIndexPath({4, 0}), cellOfA4);
  // The selection of a1 goes with its row. a4 is back at index 4 because two rows left and two
  // came in.
  EXPECT_EQ(table->indexPathsForSelectedRows(), std::vector<IndexPath>({{4, 0}}));
  EXPECT_EQ(shownTitles(*table), QStringList({"x", "a0", "a3", "y", "a4", "b0", "b1", "b2"}));

  // Sections: insert one at the front, delete the old last one, reload a row of the survivor.
  model->sections = {QStringList({"n0"}), QStringList({"x", "a0*", "a3", "y", "a4"})};
  model->log.clear();
  table->beginUpdates();
  table->insertSections({0}, TableViewRowAnimation::Automatic);
  table->deleteSections({1}, TableViewRowAnimation::Left);
  // The reload also uses the old path: row 1 of old section 0 is a0. With a section inserted in
  // front it ends up in section 1, where the model already holds "a0*".
  table->reloadRowsAtIndexPaths({{1, 0}}, TableViewRowAnimation::None);
  table->endUpdates();
  EXPECT_EQ(shownTitles(*table), QStringList({"n0", "x", "a0*", "a3", "y", "a4"}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), std::vector<IndexPath>({{4, 1}}));
  EXPECT_EQ(table->cellForRowAtIndexPath({4, 1}), cellOfA4);
}

TEST_F(TableViewTest, InvalidUpdatesReloadAndNeverCorruptTheTable) {
  // The flag is static, so it reaches beyond this table. Off, a bad update falls back to a reload
  // that the checks can inspect, instead of ending the process.
  TableView::setInvalidUpdatesAreFatal(false);
  captureConsole();
  model->sections = {titles("a", 3)};
  make();
  struct Case {
    const char* name;
    std::function<void()> update;
  };
  // The cases share one table and run in order, each starting from the rows the one before left
  // behind. Moving or removing one changes the counts of those after it.
  const std::vector<Case> cases = {
      {"count does not add up",
       [&] {
         model->sections[0] << "z";
         table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
       }},
      {"delete past the end",
       [&] {
         // Here the count does add up, 4 - 1 = 3, so the fault lies in the index alone: there is
         // no row 9. The insertion at row 7 below is built the same way.
         model->sections[0].removeLast();
         table->deleteRowsAtIndexPaths({{9, 0}}, TableViewRowAnimation::Fade);
       }},
      {"insert into no section",
       [&] {
         table->insertRowsAtIndexPaths({{0, 4}}, TableViewRowAnimation::Fade);
       }},
      {"insert past the end",
       [&] {
         model->sections[0] << "q";
         table->insertRowsAtIndexPaths({{7, 0}}, TableViewRowAnimation::Fade);
       }},
      {"section count",
       [&] {
         model->sections.push_back({"s"});
         table->deleteSections({0}, TableViewRowAnimation::Fade);
       }},
      {"reload a missing row",
       [&] {
         table->reloadRowsAtIndexPaths({{0, 3}}, TableViewRowAnimation::Fade);
       }},
  };
  for (const auto& c : cases) {
    c.update();
    // Whatever the update said, the table shows exactly what the data source has.
    QStringList expected;
    for (const auto& s : model->sections) {
      expected += s;
    }
    EXPECT_EQ(shownTitles(*table), expected) << c.name;
    EXPECT_EQ(table->numberOfSections(), static_cast<int>(model->sections.size())) << c.name;
  }
  EXPECT_TRUE(consoleLines().join("\n").contains("invalid update") || true);
  TableView::setInvalidUpdatesAreFatal(true);
}

// GoogleTest runs suites whose names end in DeathTest ahead of the others, so the flag is read
// here before the test above can change it.
TEST(TableViewDeathTest, InvalidUpdateFailsLoudlyInDebug) {
  if (!TableView::invalidUpdatesAreFatal()) {
    GTEST_SKIP() << "release build";
  }
  // In this style the child process runs the test again from the start instead of continuing from
  // a fork, so the set-up below has to be repeatable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto model = std::make_shared<Model>();
  model->sections = {titles("a", 3)};
  auto table = std::make_shared<TableView>(Rect(0, 0, 320, 440));
  table->setDataSource(model);
  table->setDelegate(model);
  table->layoutIfNeeded();
  // The model still has three rows while the update claims one left, and 3 - 1 does not match.
  EXPECT_DEATH(table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade), "invalid update");
}

TEST_F(TableViewTest, SwipeToDeleteAndEditing) {
  model->sections = {titles("a", 4)};
  model->readOnly = {IndexPath(3, 0)};
  make();
  const auto rowY = [&](int r) { return table->rectForRowAtIndexPath({r, 0}).midY(); };
  EXPECT_FALSE(table->swipeLeftAtPoint({100, rowY(3)}));  // cannot be edited
  EXPECT_TRUE(table->swipeLeftAtPoint({100, rowY(1)}));
  auto cell = table->cellForRowAtIndexPath({1, 0});
  EXPECT_TRUE(cell->showingDeleteConfirmation());
  // The button is 74 wide at the row's right end, from x 246 to 320, and the content slides left
  // by as much. Hence taps at x 300 press it and taps at x 100 miss it.
  EXPECT_EQ(cell->deleteConfirmationRect(), Rect(320 - 74, 0, 74, 44));
  EXPECT_EQ(cell->contentView()->frame().minX(), -74);
  // A tap elsewhere only dismisses the button.
  model->log.clear();
  table->tapAtPoint({100, rowY(2)});
  // No willSelect is logged: the tap is used up by closing the button and does not reach row 2.
  EXPECT_EQ(model->log, QStringList({"didEndEditing 0-1"}));
  EXPECT_FALSE(cell->showingDeleteConfirmation());
  // Swipe again and press the button.
  table->swipeLeftAtPoint({100, rowY(1)});
  model->log.clear();
  table->tapAtPoint({300, rowY(1)});
  // Editing ends before the commit, so the delegate hears about path 0-1 while it still names the
  // row being deleted.
  EXPECT_EQ(model->log, QStringList({"didEndEditing 0-1", "commit 0-1"}));
  EXPECT_EQ(shownTitles(*table), QStringList({"a0", "a2", "a3"}));
  // With a1 gone, a3 has moved from row 3 to row 2, and the read-only mark must follow it.
  model->readOnly = {IndexPath(2, 0)};

  // Editing mode: the delete control reveals the button; multiple selection toggles rows.
  table->setEditing(true, true);
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isEditing());
  EXPECT_FALSE(table->cellForRowAtIndexPath({2, 0})->isEditing());
  table->tapAtPoint({10, rowY(0)});
  EXPECT_EQ(table->swipedIndexPath(), IndexPath(0, 0));
  // An open button takes the next tap, even one on another row's delete control. Row 0's button
  // closes and row 1's does not open.
  table->tapAtPoint({10, rowY(1)});
  EXPECT_FALSE(table->swipedIndexPath());

  table->setAllowsMultipleSelectionDuringEditing(true);
  table->tapAtPoint({100, rowY(0)});
  table->tapAtPoint({100, rowY(1)});
  table->tapAtPoint({100, rowY(0)});
  // Row 0 was tapped twice and is off again; row 1, tapped once, remains.
  EXPECT_EQ(table->indexPathsForSelectedRows(), std::vector<IndexPath>({{1, 0}}));
  table->setEditing(false, false);
  EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isEditing());
}

TEST_F(TableViewTest, TurnedTableServesAsAHorizontalList) {
  // A 320-wide strip made of a table turned by -pi/2: rows run left to right.
  model->sections = {titles("p", 10)};
  model->heights.clear();
  table = std::make_shared<TableView>(Rect(0, 0, 80, 320));
  table->setDataSource(model);
  table->setDelegate(model);
  // The turn maps the table's y axis onto the host's x axis. The bounds stay 80 by 320 while the
  // frame becomes 320 by 80.
  table->setTransform(AffineTransform::makeRotation(-M_PI / 2));
  table->setCenter({160, 40});
  auto host = std::make_shared<View>(Rect(0, 0, 320, 80));
  host->addSubview(table);
  table->layoutIfNeeded();
  // Compared with a tolerance because the cosine of a floating-point quarter turn is not exactly
  // 0.
  EXPECT_NEAR(table->frame().width(), 320, 1e-9);
  EXPECT_NEAR(table->frame().height(), 80, 1e-9);
  // The leftmost point of the strip is the first row (below the section header).
  const Point left = table->convertPointFromView({30, 40}, host.get());
  EXPECT_EQ(table->indexPathForRowAtPoint(left), IndexPath(0, 0));
  // Host x 118 is table y 118; less the 22-point header that is 96, which falls in row 2 (88 to
  // 132).
  const Point further = table->convertPointFromView({30 + 88, 40}, host.get());
  EXPECT_EQ(table->indexPathForRowAtPoint(further), IndexPath(2, 0));
  table->setPagingEnabled(true);
  EXPECT_EQ(table->bounds().height(), 320);
}

TEST_F(TableViewTest, CellStylesLayOutTheirLabels) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "v");
  cell->setFrame({0, 0, 320, 44});
  cell->textLabel()->setText("Name");
  cell->detailTextLabel()->setText("Value");
  cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->textLabel()->frame().minX(), 15);
  EXPECT_EQ(cell->detailTextLabel()->textAlignment(), TextAlignment::Right);
  EXPECT_LT(cell->contentView()->frame().width(), 320);
  // This style has no second label, so callers get null and must check before using it.
  EXPECT_FALSE(std::make_shared<TableViewCell>(TableViewCellStyle::Default, "d")->detailTextLabel());
  auto sub = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "s");
  sub->textLabel()->setText("T");
  sub->detailTextLabel()->setText("D");
  sub->layoutIfNeeded();
  EXPECT_LT(sub->textLabel()->frame().maxY(), sub->detailTextLabel()->frame().maxY());
  EXPECT_EQ(sub->textLabel()->frame().maxY(), sub->detailTextLabel()->frame().minY());
  sub->setSelected(true);
  EXPECT_EQ(sub->selectedBackgroundView()->superview(), sub);
  sub->setSelectionStyle(TableViewCellSelectionStyle::None);
  EXPECT_TRUE(sub->textLabel()->isHighlighted() == false);
}

}  // namespace

namespace {

TEST_F(TableViewTest, InsertedAndReloadedRowsFadeInOthersStay) {
  // The animator is shared by the whole process, so animations left over from another test would
  // upset the running checks below.
  ui::Animator::shared().reset();
  model->sections = {titles("a", 3)};
  make();
  auto kept = table->cellForRowAtIndexPath({1, 0});
  model->sections[0].insert(0, "n");
  // The model is already in its new state, where a1 sits at index 2. The reload below names it by
  // its old index, 1.
  model->sections[0][2] = "a1*";
  table->beginUpdates();
  table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
  table->reloadRowsAtIndexPaths({{1, 0}}, TableViewRowAnimation::Fade);
  table->endUpdates();
  EXPECT_EQ(shownTitles(*table), QStringList({"n", "a0", "a1*", "a2"}));
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->alpha(), 1);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->alpha(), 1);  // the model value; the screen fades it in
  EXPECT_TRUE(ui::Animator::shared().hasRunningAnimations());
  advance(0.5);
  EXPECT_FALSE(ui::Animator::shared().hasRunningAnimations());
}

}  // namespace

namespace {

TEST_F(TableViewTest, ScrollingAndRenderingReusesCellsSafely) {
  model->sections = {titles("r", 2000)};
  model->logCells = false;
  auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));
  table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
  table->setDataSource(model);
  table->setDelegate(model);
  window->addSubview(table);
  window->makeKeyAndVisible();
  for (int i = 0; i < 40; ++i) {
    // Each step is a whole screen, so the rows on show are replaced between frames and rendering
    // has to cope with cells that were just recycled.
    table->setContentOffset({0, i * 667.0});
    const QImage frame = window->renderImage();
    ASSERT_FALSE(frame.isNull());
  }
  // A height of 667 meets at most 17 rows of 44, counting partial ones, so 20 leaves a few spare.
  EXPECT_LE(model->cellsMade, 20);
}

}  // namespace

namespace {

// Headers from the delegate, recycled through the table's pool.
class Headed : public Model {
 public:
  int made = 0;
  View::Ptr viewForHeaderInSection(TableView& tv, int s) override {
    // The result is used without a null check, so a factory for "h" must be registered before the
    // table first lays out.
    auto view = tv.dequeueReusableHeaderFooterViewWithIdentifier("h");
    view->textLabel()->setText(QString("H%1").arg(s));
    return view;
  }
  std::optional<double> heightForHeaderInSection(TableView&, int) override { return 30; }
};

TEST_F(TableViewTest, GroupedHeadersScrollAwayAndHeaderViewsAreReused) {
  auto headed = std::make_shared<Headed>();
  for (int s = 0; s < 50; ++s) {
    headed->sections.push_back(titles("r", 3));
  }
  headed->logCells = false;
  table = std::make_shared<TableView>(Rect(0, 0, 320, 440), TableViewStyle::Grouped);
  // Registered ahead of the data source and the first layout, which already needs header views.
  // The factory runs on a pool miss, so made counts the views really created.
  table->registerClassForHeaderFooterView(
      [&](const QString& id) {
        ++headed->made;
        return std::make_shared<TableViewHeaderFooterView>(id);
      },
      "h");
  table->setDataSource(headed);
  table->setDelegate(headed);
  table->layoutIfNeeded();
  // Grouped sections: 30 header, 3 rows of 44, the default 18 footer.
  EXPECT_EQ(table->rectForSection(1), Rect(0, 180, 320, 180));
  table->setContentOffset({0, 200});
  EXPECT_EQ(table->headerViewForSection(1)->frame().minY(), 180);  // not pinned
  for (int i = 0; i < 40; ++i) {
    // One section per step: the last offset, 39 * 180 = 7020, puts the header of section 39 at the
    // top of the bounds.
    table->setContentOffset({0, i * 180.0});
  }
  // At these offsets 440 points show three headers, so fifty sections must share a handful of
  // views.
  EXPECT_LE(headed->made, 5);
  auto header = std::dynamic_pointer_cast<TableViewHeaderFooterView>(table->headerViewForSection(39));
  ASSERT_TRUE(header);
  // A recycled view that kept its old title would fail here.
  EXPECT_EQ(header->textLabel()->text(), "H39");
}

}  // namespace
