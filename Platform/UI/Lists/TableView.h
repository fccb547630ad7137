#pragma once

#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Lists/TableViewHeaderFooterView.h"
#include "Platform/UI/Gestures/Touch.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace ui {

class GestureRecognizerDelegate;
class SwipeGestureRecognizer;
class TableView;

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation { Fade = 0, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  [[nodiscard]] virtual int numberOfSectionsInTableView(TableView& tableView) { return 1; }
  [[nodiscard]] virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  [[nodiscard]] virtual TableViewCell::Ptr cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
  [[nodiscard]] virtual QString titleForHeaderInSection(TableView& tableView, int section) { return {}; }
  [[nodiscard]] virtual QString titleForFooterInSection(TableView& tableView, int section) { return {}; }
  [[nodiscard]] virtual bool canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return true; }
  // A data source that acts on commitEditingStyle says so here: only then does a left swipe on a row offer its
  // delete button (a button that does nothing is worse than none).
  [[nodiscard]] virtual bool handlesEditCommits() const { return false; }
  virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, const IndexPath& indexPath) {}
};

// Sizes left unset (nullopt) fall back to the table's own row, header and footer heights.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  [[nodiscard]] virtual std::optional<double> heightForRowAtIndexPath(TableView& tableView,
                                                                      const IndexPath& indexPath) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<double> heightForHeaderInSection(TableView& tableView, int section) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<double> heightForFooterInSection(TableView& tableView, int section) {
    return std::nullopt;
  }
  [[nodiscard]] virtual View::Ptr viewForHeaderInSection(TableView& tableView, int section) { return nullptr; }
  [[nodiscard]] virtual View::Ptr viewForFooterInSection(TableView& tableView, int section) { return nullptr; }
  virtual void willDisplayCell(TableView& tableView, const TableViewCell::Ptr& cell, const IndexPath& indexPath) {}
  virtual void didEndDisplayingCell(TableView& tableView, const TableViewCell::Ptr& cell, const IndexPath& indexPath) {}
  // Empty vetoes the selection; another index path selects that row instead.
  [[nodiscard]] virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& tableView,
                                                                          const IndexPath& indexPath) {
    return indexPath;
  }
  virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  [[nodiscard]] virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& tableView,
                                                                            const IndexPath& indexPath) {
    return indexPath;
  }
  virtual void didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  [[nodiscard]] virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tableView,
                                                                                const IndexPath& indexPath) {
    return TableViewCellEditingStyle::Delete;
  }
  [[nodiscard]] virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& tableView,
                                                                                  const IndexPath& indexPath) {
    return TableViewCell::deleteConfirmationTitle();
  }
  virtual void willBeginEditingRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual void didEndEditingRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual void accessoryButtonTappedForRowWithIndexPath(TableView& tableView, const IndexPath& indexPath) {}
};

// A scrolling list of sections of rows. It asks its data source for counts and cells and its delegate for
// sizes and header/footer views, keeps only the cells that are on screen (the rest wait in a reuse pool per
// identifier), and changes its rows by batch updates whose index arithmetic it checks against the data
// source: an update that does not add up fails loudly in debug builds and otherwise reloads, so the table never
// shows rows that are not there.
class TableView : public ScrollView {
 public:
  using Ptr = std::shared_ptr<TableView>;
  using CellFactory = std::function<TableViewCell::Ptr(const QString& reuseIdentifier)>;
  using HeaderFooterFactory = std::function<TableViewHeaderFooterView::Ptr(const QString& reuseIdentifier)>;

  explicit TableView(const Rect& frame, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  [[nodiscard]] TableViewStyle style() const { return style_; }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  [[nodiscard]] std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
  [[nodiscard]] std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

  [[nodiscard]] double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  [[nodiscard]] double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  [[nodiscard]] double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);
  [[nodiscard]] TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  [[nodiscard]] const Color& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& color);
  [[nodiscard]] const std::optional<EdgeInsets>& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& insets);
  [[nodiscard]] const View::Ptr& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(View::Ptr view);
  [[nodiscard]] const View::Ptr& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(View::Ptr view);
  [[nodiscard]] const View::Ptr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(View::Ptr view);

  // Reuse.
  void registerClass(CellFactory factory, const QString& identifier);
  void registerClassForHeaderFooterView(HeaderFooterFactory factory, const QString& identifier);
  // A pooled cell, or one from the registered factory, or none.
  [[nodiscard]] TableViewCell::Ptr dequeueReusableCellWithIdentifier(const QString& identifier);
  // Always a cell: an unregistered identifier is a programming error (fatal in debug), answered with a
  // default-style cell.
  [[nodiscard]] TableViewCell::Ptr dequeueReusableCellWithIdentifier(const QString& identifier,
                                                                     const IndexPath& indexPath);
  [[nodiscard]] TableViewHeaderFooterView::Ptr dequeueReusableHeaderFooterViewWithIdentifier(const QString& identifier);

  // Data.
  void reloadData();
  [[nodiscard]] int numberOfSections();
  [[nodiscard]] int numberOfRowsInSection(int section);
  void beginUpdates();
  void endUpdates();
  void insertSections(const std::set<int>& sections, TableViewRowAnimation animation);
  void deleteSections(const std::set<int>& sections, TableViewRowAnimation animation);
  void reloadSections(const std::set<int>& sections, TableViewRowAnimation animation);
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  // Debug builds stop at an invalid update; tests of the recovery path switch that off.
  static void setInvalidUpdatesAreFatal(bool fatal);
  [[nodiscard]] static bool invalidUpdatesAreFatal();

  // Geometry, in content coordinates.
  [[nodiscard]] Rect rectForSection(int section);
  [[nodiscard]] Rect rectForHeaderInSection(int section);
  [[nodiscard]] Rect rectForFooterInSection(int section);
  [[nodiscard]] Rect rectForRowAtIndexPath(const IndexPath& indexPath);
  [[nodiscard]] std::optional<IndexPath> indexPathForRowAtPoint(const Point& point);
  [[nodiscard]] std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect);
  [[nodiscard]] std::optional<IndexPath> indexPathForCell(const TableViewCell::Ptr& cell);
  [[nodiscard]] std::vector<TableViewCell::Ptr> visibleCells();
  [[nodiscard]] std::vector<IndexPath> indexPathsForVisibleRows();
  // Only while the row is on screen.
  [[nodiscard]] TableViewCell::Ptr cellForRowAtIndexPath(const IndexPath& indexPath);
  [[nodiscard]] View::Ptr headerViewForSection(int section);
  [[nodiscard]] View::Ptr footerViewForSection(int section);
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  // Selection.
  [[nodiscard]] bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool on) { allowsSelection_ = on; }
  [[nodiscard]] bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
  [[nodiscard]] bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }
  [[nodiscard]] bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleSelectionDuringEditing_; }
  void setAllowsMultipleSelectionDuringEditing(bool on) { allowsMultipleSelectionDuringEditing_ = on; }
  [[nodiscard]] std::optional<IndexPath> indexPathForSelectedRow() const;
  [[nodiscard]] std::vector<IndexPath> indexPathsForSelectedRows() const;
  // By code: the delegate is not told.
  void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

  // Editing.
  [[nodiscard]] bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  void setEditing(bool editing, bool animated);
  // The row whose delete confirmation is showing after a swipe.
  [[nodiscard]] std::optional<IndexPath> swipedIndexPath() const { return swiped_; }

  // What a finger does: a tap at a point of the table's bounds (selection, the delete confirmation and the
  // editing control, the accessory button), and a left swipe across a row (swipe to delete).
  void tapAtPoint(const Point& point);
  bool swipeLeftAtPoint(const Point& point);
  // Turns a real left swipe into swipeLeftAtPoint; it joins the table with the scroll view's pan.
  [[nodiscard]] std::shared_ptr<SwipeGestureRecognizer> swipeGestureRecognizer();
  void didMoveToWindow() override;

  void layoutSubviews() override;
  // A touch that ends where it began (no drag took it) is a tap; cells pass theirs on to the table.
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;

 protected:
  // After every reload, once the visible rows are in place.
  virtual void didReloadData() {}
  void contentOffsetDidChange() override;
  void willBeginDragging() override;

 private:
  struct Section {
    double top = 0;
    double header = 0;
    double footer = 0;
    std::vector<double> rowTops;  // rows + 1 entries, relative to the first row's top
    [[nodiscard]] int rows() const { return static_cast<int>(rowTops.size()) - 1; }
    [[nodiscard]] double rowsTop() const { return top + header; }
    [[nodiscard]] double height() const { return header + rowTops.back() + footer; }
  };
  struct Updates {
    std::set<int> insertSections, deleteSections, reloadSections;
    std::set<IndexPath> insertRows, deleteRows, reloadRows;
    bool animated = false;
  };

  void ensureLoaded();
  void rebuildGeometry();
  void layoutRows();
  void enqueueCell(const TableViewCell::Ptr& cell, const IndexPath& indexPath, bool tellDelegate);
  void enqueueHeaderFooter(const View::Ptr& view);
  void dropHeadersAndFooters();
  void configureCell(const TableViewCell::Ptr& cell, const IndexPath& indexPath);
  void layoutHeaderFooter(bool header, int section, const Rect& visible);
  [[nodiscard]] View::Ptr makeHeaderFooter(bool header, int section);
  void applyUpdates(const Updates& updates);
  bool invalidUpdate(const QString& message);
  [[nodiscard]] bool validIndexPath(const IndexPath& indexPath) const;
  void userSelect(const IndexPath& indexPath);
  void endSwipe();
  [[nodiscard]] bool canEdit(const IndexPath& indexPath);
  [[nodiscard]] TableViewCellEditingStyle editingStyleFor(const IndexPath& indexPath);
  void updateContentSize();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  double rowHeight_ = 44;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::colorWithWhite(0.78);
  std::optional<EdgeInsets> separatorInset_;
  View::Ptr tableHeaderView_;
  View::Ptr tableFooterView_;
  View::Ptr backgroundView_;

  bool loaded_ = false;
  bool inLayout_ = false;
  std::vector<Section> sections_;
  double sectionsTop_ = 0;

  std::map<IndexPath, TableViewCell::Ptr> visible_;
  std::map<int, View::Ptr> headers_;
  std::map<int, View::Ptr> footers_;
  std::unordered_map<QString, std::vector<TableViewCell::Ptr>> cellPool_;
  std::unordered_map<QString, std::vector<TableViewHeaderFooterView::Ptr>> headerPool_;
  std::unordered_map<QString, CellFactory> cellFactories_;
  std::unordered_map<QString, HeaderFooterFactory> headerFactories_;

  int updateDepth_ = 0;
  Updates pending_;

  std::set<IndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false;
  bool allowsMultipleSelectionDuringEditing_ = false;
  bool editing_ = false;
  std::optional<IndexPath> swiped_;
  std::optional<Point> touchStart_;
  std::shared_ptr<SwipeGestureRecognizer> swipe_;
  std::shared_ptr<GestureRecognizerDelegate> swipeBesidePan_;
};

}  // namespace ui
