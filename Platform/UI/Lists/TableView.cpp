/*
 * Shows a data source's sections and rows as a scrolling list that keeps cells only for the rows
 * on screen. Geometry comes first: the counts and heights asked of the data source and delegate
 * become running offsets, and layout turns the visible bounds into index paths by searching them.
 * Cells, headers and footers that leave the screen go to pools by identifier, and new rows draw
 * from those pools. Batched changes are checked against the cached counts before anything moves,
 * then cells and selection are carried to their new paths. Taps and swipes end in selection, a
 * delete confirmation or an edit commit.
 */
#include "Platform/UI/Lists/TableView.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/SwipeGestureRecognizer.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ui {

namespace {

#ifdef NDEBUG
// One switch for all tables in the process. Without assertions a bad update or an unregistered
// cell identifier is logged and worked around; with them it ends the program through qFatal.
std::atomic<bool> fatalInvalidUpdates{false};
#else
std::atomic<bool> fatalInvalidUpdates{true};
#endif

// The control character in front keeps this pool key apart from the ordinary identifiers that
// callers register for their own header views.
const QString kTitleHeaderIdentifier = QStringLiteral("\x01title");

// The pan starts within a few points, long before a stroke counts as a swipe; both must see the stroke.
class SwipeBesidePan final : public GestureRecognizerDelegate {
 public:
  // Agrees only to a pan as the partner. With other recognizers the swipe is still exclusive as
  // far as this delegate is concerned.
  bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer& other) override {
    return dynamic_cast<PanGestureRecognizer*>(&other) != nullptr;
  }
};

}  // namespace

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? 22 : 18),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 22 : 18) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Plain ? Color::white() : Color::fromHex(0xEFEFF4));
}

TableView::~TableView() = default;

void TableView::setInvalidUpdatesAreFatal(bool fatal) { fatalInvalidUpdates = fatal; }
bool TableView::invalidUpdatesAreFatal() { return fatalInvalidUpdates; }

// Nothing is asked of the new data source here. Clearing loaded_ puts the reload off until the
// next layout or the first query that calls ensureLoaded, so several setters in a row cost one
// reload.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  tableDelegate_ = delegate;
  // The base class keeps its own reference to the same object for the scrolling callbacks, so both
  // must be set together. An expired delegate leaves both without one.
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setRowHeight(double height) {
  // An unchanged height must not get past this point: the reload that follows drops the selection
  // and recycles every cell.
  if (!changeValue(rowHeight_, height)) {
    return;
  }
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double height) {
  if (!changeValue(sectionHeaderHeight_, height)) {
    return;
  }
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setSectionFooterHeight(double height) {
  if (!changeValue(sectionFooterHeight_, height)) {
    return;
  }
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  // Cells made later get the current style and colour in configureCell, so only those already on
  // screen need the change pushed to them.
  for (const auto& [path, cell] : visible_) {
    cell->setSeparator(separatorStyle_, separatorColor_);
  }
}

void TableView::setSeparatorColor(const Color& color) {
  separatorColor_ = color;
  // Style and colour reach a cell in one call, so setting the style again to its present value is
  // what sends the new colour to the visible cells.
  setSeparatorStyle(separatorStyle_);
}

void TableView::setSeparatorInset(const EdgeInsets& insets) {
  separatorInset_ = insets;
  for (const auto& [path, cell] : visible_) {
    cell->setSeparatorInset(insets);
  }
}

void TableView::setTableHeaderView(View::Ptr view) {
  if (tableHeaderView_) {
    tableHeaderView_->removeFromSuperview();
  }
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) {
    addSubview(tableHeaderView_);
  }
  // A new header only shifts the sections, so the geometry is rebuilt and the cells and selection
  // stay, unlike in a reload. Before the first load there is nothing to shift, and reloadData will
  // measure the view. Its height is read from its frame during the rebuild, so a later change of
  // that frame moves the rows only at the next rebuild.
  if (loaded_) {
    rebuildGeometry();
    layoutRows();
  }
}

void TableView::setTableFooterView(View::Ptr view) {
  if (tableFooterView_) {
    tableFooterView_->removeFromSuperview();
  }
  tableFooterView_ = std::move(view);
  if (tableFooterView_) {
    addSubview(tableFooterView_);
  }
  // The footer's height counts towards the content size, so the geometry must follow the change
  // even though no row moves.
  if (loaded_) {
    rebuildGeometry();
    layoutRows();
  }
}

void TableView::setBackgroundView(View::Ptr view) {
  if (backgroundView_) {
    backgroundView_->removeFromSuperview();
  }
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    // The lowest place in the subview order is an assumption of layoutRows, which inserts cells at
    // index 1 while a background view exists. The frame is set to the bounds again at each layout,
    // so the view stays put while the content scrolls.
    insertSubview(backgroundView_, 0);
    backgroundView_->setFrame(bounds());
  }
}

// Reuse ------------------------------------------------------------------------------------------------------

void TableView::registerClass(CellFactory factory, const QString& identifier) {
  cellFactories_[identifier] = std::move(factory);
}

void TableView::registerClassForHeaderFooterView(HeaderFooterFactory factory, const QString& identifier) {
  headerFactories_[identifier] = std::move(factory);
}

// Takes the most recently pooled cell first, then falls back on the registered factory. The result
// is null when neither exists, which callers of this overload must handle. Pooled cells have
// already been through prepareForReuse in enqueueCell.
TableViewCell::Ptr TableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
  auto it = cellPool_.find(identifier);
  if (it != cellPool_.end() && !it->second.empty()) {
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    return cell;
  }
  if (auto f = cellFactories_.find(identifier); f != cellFactories_.end()) {
    return f->second(identifier);
  }
  return nullptr;
}

// Unlike the overload without a path, this one does not return null for an unknown identifier: it
// ends the program or, when invalid updates are not fatal, hands out a plain cell under that
// identifier.
TableViewCell::Ptr TableView::dequeueReusableCellWithIdentifier(const QString& identifier, const IndexPath& indexPath) {
  if (auto cell = dequeueReusableCellWithIdentifier(identifier)) {
    return cell;
  }
  if (fatalInvalidUpdates) {
    qFatal("TableView: no cell class registered for identifier \"%s\"", qPrintable(identifier));
  }
  qCritical("TableView: no cell class registered for identifier \"%s\"", qPrintable(identifier));
  return std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
}

TableViewHeaderFooterView::Ptr TableView::dequeueReusableHeaderFooterViewWithIdentifier(const QString& identifier) {
  auto it = headerPool_.find(identifier);
  if (it != headerPool_.end() && !it->second.empty()) {
    auto view = std::move(it->second.back());
    it->second.pop_back();
    return view;
  }
  if (auto f = headerFactories_.find(identifier); f != headerFactories_.end()) {
    return f->second(identifier);
  }
  return nullptr;
}

// Takes a cell off the screen. The caller has to remove it from visible_ itself, and the path
// given to the delegate is the one the cell had while it was shown. The delegate hears of it
// before prepareForReuse, so it can still read the cell's content.
void TableView::enqueueCell(const TableViewCell::Ptr& cell, const IndexPath& indexPath, bool tellDelegate) {
  cell->removeFromSuperview();
  cell->hideDeleteConfirmation();
  if (tellDelegate) {
    if (auto d = tableDelegate()) {
      d->didEndDisplayingCell(*this, cell, indexPath);
    }
  }
  cell->prepareForReuse();
  // A cell without an identifier could not be asked for again, so it is let go instead of pooled.
  if (!cell->reuseIdentifier().isEmpty()) {
    cellPool_[cell->reuseIdentifier()].push_back(cell);
  }
}

void TableView::enqueueHeaderFooter(const View::Ptr& view) {
  view->removeFromSuperview();
  // The maps hold plain views because a delegate may supply any view. Only those of the reusable
  // type that carry an identifier go to the pool; the others are just removed.
  if (auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view)) {
    if (!hf->reuseIdentifier().isEmpty()) {
      hf->prepareForReuse();
      headerPool_[hf->reuseIdentifier()].push_back(hf);
    }
  }
}

// Empties both maps, so the next layoutRows builds the visible headers and footers anew. Needed
// whenever section numbers may have changed, since the maps are keyed by them.
void TableView::dropHeadersAndFooters() {
  for (auto& [s, v] : headers_) {
    enqueueHeaderFooter(v);
  }
  for (auto& [s, v] : footers_) {
    enqueueHeaderFooter(v);
  }
  headers_.clear();
  footers_.clear();
}

// Data -------------------------------------------------------------------------------------------------------

void TableView::ensureLoaded() {
  if (!loaded_) {
    reloadData();
  }
}

// Starts over from the data source. The order matters: the cells go back to the pool first so that
// the layout at the end can reuse them, and an open swipe is closed while the delegate can still
// be told its path.
void TableView::reloadData() {
  for (const auto& [path, cell] : visible_) {
    enqueueCell(cell, path, true);
  }
  visible_.clear();
  dropHeadersAndFooters();
  endSwipe();
  // Must be set before the calls below: layoutRows does nothing while it is false, and the
  // geometry queries would call ensureLoaded and start this reload again.
  loaded_ = true;
  rebuildGeometry();
  // Selection does not survive a reload.
  selected_.clear();
  layoutRows();
  didReloadData();
}

// Caches every count and height, so that scrolling needs no further questions about sizes. Each
// section stores its absolute top, while its row offsets are relative to its first row. Negative
// counts and heights are taken as 0, which keeps the offsets ascending, as the binary searches in
// indexPathsForRowsInRect require.
void TableView::rebuildGeometry() {
  auto ds = dataSource();
  auto d = tableDelegate();
  const int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
  sections_.assign(static_cast<std::size_t>(count), Section());
  sectionsTop_ = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  double y = sectionsTop_;
  for (int s = 0; s < count; ++s) {
    Section& sec = sections_[static_cast<std::size_t>(s)];
    sec.top = y;
    const bool plain = style_ == TableViewStyle::Plain;
    // The delegate's answer wins even when it is 0; only an empty optional falls through to the
    // table-wide height.
    std::optional<double> h = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
    if (!h) {
      // A plain table shows a header only where there is something to show.
      h = (!plain || !ds->titleForHeaderInSection(*this, s).isEmpty()) ? sectionHeaderHeight_ : 0;
    }
    sec.header = std::max(0.0, *h);
    std::optional<double> f = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
    if (!f) {
      f = (!plain || !ds->titleForFooterInSection(*this, s).isEmpty()) ? sectionFooterHeight_ : 0;
    }
    sec.footer = std::max(0.0, *f);
    const int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
    // One entry more than there are rows, so that each row's height is the difference of two
    // neighbours and the last entry is the height of all rows. Three rows of 44 give 0, 44, 88,
    // 132, and an empty section gives just 0.
    sec.rowTops.resize(static_cast<std::size_t>(rows) + 1);
    double r = 0;
    sec.rowTops[0] = 0;
    for (int i = 0; i < rows; ++i) {
      std::optional<double> rh = d ? d->heightForRowAtIndexPath(*this, IndexPath(i, s)) : std::nullopt;
      r += std::max(0.0, rh.value_or(rowHeight_));
      sec.rowTops[static_cast<std::size_t>(i) + 1] = r;
    }
    y += sec.height();
  }
  if (tableFooterView_) {
    Rect f = tableFooterView_->frame();
    tableFooterView_->setFrame({0, y, bounds().width(), f.height()});
    y += f.height();
  }
  if (tableHeaderView_) {
    Rect f = tableHeaderView_->frame();
    tableHeaderView_->setFrame({0, 0, bounds().width(), f.height()});
  }
  // The content is made as wide as the bounds. layoutSubviews compares the two widths to find out
  // whether the geometry was computed for another width.
  setContentSize({bounds().width(), y});
}

int TableView::numberOfSections() {
  ensureLoaded();
  return static_cast<int>(sections_.size());
}

// Answers from the cached geometry, not from the data source. Between a change of the data and the
// matching update the old count is returned, which is the count applyUpdates compares with.
int TableView::numberOfRowsInSection(int section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<int>(sections_.size())) {
    return 0;
  }
  return sections_[static_cast<std::size_t>(section)].rows();
}

// Does not load by itself. Callers run ensureLoaded first, or work on geometry that is already
// there.
bool TableView::validIndexPath(const IndexPath& p) const {
  return p.section >= 0 && p.section < static_cast<int>(sections_.size()) && p.row >= 0 &&
         p.row < sections_[static_cast<std::size_t>(p.section)].rows();
}

// Geometry ---------------------------------------------------------------------------------------------------

Rect TableView::rectForSection(int section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<int>(sections_.size())) {
    return {};
  }
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.top, bounds().width(), s.height()};
}

// Gives the header's resting place at the top of its section. In a plain table the view itself may
// be pinned elsewhere by layoutHeaderFooter.
Rect TableView::rectForHeaderInSection(int section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<int>(sections_.size())) {
    return {};
  }
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.top, bounds().width(), s.header};
}

Rect TableView::rectForFooterInSection(int section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<int>(sections_.size())) {
    return {};
  }
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.rowsTop() + s.rowTops.back(), bounds().width(), s.footer};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
  ensureLoaded();
  if (!validIndexPath(p)) {
    return {};
  }
  const Section& s = sections_[static_cast<std::size_t>(p.section)];
  const auto r = static_cast<std::size_t>(p.row);
  return {0, s.rowsTop() + s.rowTops[r], bounds().width(), s.rowTops[r + 1] - s.rowTops[r]};
}

// Two binary searches find the first section and row, then a walk goes down until the bottom edge.
// Touching is not overlapping: a row that ends exactly at the top, or starts exactly at the
// bottom, is left out. The result is in ascending order.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
  ensureLoaded();
  std::vector<IndexPath> result;
  const double top = rect.minY();
  const double bottom = rect.maxY();
  // The first section that ends below the top of the rectangle.
  auto first = std::upper_bound(sections_.begin(), sections_.end(), top,
                                [](double y, const Section& s) { return y < s.top + s.height(); });
  for (auto it = first; it != sections_.end() && it->top < bottom; ++it) {
    const int section = static_cast<int>(it - sections_.begin());
    const double base = it->rowsTop();
    // First row whose bottom lies below the top.
    auto r = std::upper_bound(it->rowTops.begin() + 1, it->rowTops.end(), top - base);
    // The search starts at the second entry, which is the bottom of row 0, so one is taken off the
    // index found. With offsets 0, 44, 88, 132 and a top 50 points into the rows, it finds 88 at
    // index 2 and starts at row 1, which spans 44 to 88. In an empty section, or when the top lies
    // past the last row, the start equals the row count and the loop does not run.
    for (auto row = static_cast<int>(r - it->rowTops.begin()) - 1; row < it->rows(); ++row) {
      const double y0 = base + it->rowTops[static_cast<std::size_t>(row)];
      const double y1 = base + it->rowTops[static_cast<std::size_t>(row) + 1];
      if (y0 >= bottom) {
        break;
      }
      if (y1 > y0) {  // rows of height 0 are never on screen
        result.emplace_back(row, section);
      }
    }
  }
  return result;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const Point& point) {
  if (point.x < 0 || point.x >= bounds().width()) {
    return std::nullopt;
  }
  // A sliver of a rectangle reuses the binary search. It can also touch the row just below the
  // point, hence the exact test on each candidate. Points on headers, footers or empty space give
  // no row.
  auto paths = indexPathsForRowsInRect({0, point.y, bounds().width(), 1e-6});
  for (const auto& p : paths) {
    if (rectForRowAtIndexPath(p).contains({0, point.y})) {
      return p;
    }
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell::Ptr& cell) {
  // Pending layout is done first so that visible_ matches the current offset. Cells outside the
  // screen are not in the map and give no path.
  layoutIfNeeded();
  for (const auto& [path, c] : visible_) {
    if (c == cell) {
      return path;
    }
  }
  return std::nullopt;
}

std::vector<TableViewCell::Ptr> TableView::visibleCells() {
  layoutIfNeeded();
  ensureLoaded();
  std::vector<TableViewCell::Ptr> cells;
  cells.reserve(visible_.size());
  for (const auto& [path, c] : visible_) {
    cells.push_back(c);
  }
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  ensureLoaded();
  std::vector<IndexPath> paths;
  for (const auto& [path, c] : visible_) {
    paths.push_back(path);
  }
  return paths;
}

// Returns null for a row that is valid but not on screen. No cell is made just to answer the
// question.
TableViewCell::Ptr TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
  layoutIfNeeded();
  ensureLoaded();
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

View::Ptr TableView::headerViewForSection(int section) {
  layoutIfNeeded();
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

View::Ptr TableView::footerViewForSection(int section) {
  layoutIfNeeded();
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  ensureLoaded();
  if (!validIndexPath(indexPath)) {
    qWarning("TableView: scroll to a row that is not there (%s)", qPrintable(indexPath.toString()));
    return;
  }
  const Rect row = rectForRowAtIndexPath(indexPath);
  const Rect b = bounds();
  const EdgeInsets in = contentInset();
  Point o = contentOffset();
  // Offsets are worked out for the area between the insets. For Middle, a row from 400 to 444 in
  // bounds 480 high with a top inset of 64 gives 422 - 208 - 64 = 150: the free area then runs
  // from 214 to 630, with its middle at 422.
  switch (position) {
    case TableViewScrollPosition::Top:
      o.y = row.minY() - in.top;
      break;
    case TableViewScrollPosition::Middle:
      o.y = row.midY() - (b.height() - in.top - in.bottom) / 2 - in.top;
      break;
    case TableViewScrollPosition::Bottom:
      o.y = row.maxY() - b.height() + in.bottom;
      break;
    // Moves by the least amount that brings the row fully between the insets, and not at all if it
    // is there already.
    case TableViewScrollPosition::None:
      if (row.minY() < o.y + in.top) {
        o.y = row.minY() - in.top;
      } else if (row.maxY() > o.y + b.height() - in.bottom) {
        o.y = row.maxY() - b.height() + in.bottom;
      }
      break;
  }
  // Rows near either end of the content cannot always reach the wanted position; the clamp lets
  // them come as close as the scroll range allows.
  setContentOffset(clampedOffset(o), animated);
}

// Layout -----------------------------------------------------------------------------------------------------

void TableView::layoutSubviews() {
  ensureLoaded();
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
  }
  // A new width can change the heights the delegate gives and the widths of the table's own header
  // and footer. The rebuild sets the content width to the bounds, so it is not repeated on the
  // next pass.
  if (std::abs(contentSize().width - bounds().width()) > 1e-9) {
    rebuildGeometry();
  }
  layoutRows();
}

// Runs as the offset changes, which is how rows come and go while scrolling. Only the cached
// geometry is used, so no counts or heights are asked for here.
void TableView::contentOffsetDidChange() {
  if (loaded_) {
    layoutRows();
  }
}

void TableView::willBeginDragging() { endSwipe(); }

// Runs after the data source has filled the cell, so the table's own state overrides whatever the
// data source set for separators, editing and selection. This is also how a selected row looks
// selected again after scrolling away and back.
void TableView::configureCell(const TableViewCell::Ptr& cell, const IndexPath& p) {
  cell->setSeparator(separatorStyle_, separatorColor_);
  // With no inset set on the table, the cell keeps the one it has.
  if (separatorInset_) {
    cell->setSeparatorInset(*separatorInset_);
  }
  cell->setEditingStyle(editingStyleFor(p));
  cell->setEditing(editing_ && canEdit(p), false);
  cell->setSelected(selected_.count(p) != 0, false);
}

void TableView::layoutRows() {
  // Data source and delegate are called below and may ask for visible cells or move the offset,
  // which leads back here. Such a nested pass would change visible_ in the middle of the loops, so
  // it is skipped.
  if (inLayout_ || !loaded_) {
    return;
  }
  inLayout_ = true;
  const Rect visibleRect = bounds();
  const auto needed = indexPathsForRowsInRect(visibleRect);
  const std::set<IndexPath> wanted(needed.begin(), needed.end());

  // Leaving rows are recycled before new ones are asked for, so a list scrolling by one row can
  // show the same cell again instead of making another.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (wanted.count(it->first) == 0) {
      // Cell and path are copied out before the erase, since the map entry they live in is gone by
      // the time the delegate is told.
      auto cell = it->second;
      const IndexPath path = it->first;
      it = visible_.erase(it);
      enqueueCell(cell, path, true);
    } else {
      ++it;
    }
  }
  auto ds = dataSource();
  auto d = tableDelegate();
  const double width = visibleRect.width();
  for (const auto& p : needed) {
    auto it = visible_.find(p);
    TableViewCell::Ptr cell;
    if (it == visible_.end()) {
      // A data source gone with its screen while the list still moves leaves nothing more to show.
      if (!ds) {
        continue;
      }
      cell = ds->cellForRowAtIndexPath(*this, p);
      if (!cell) {
        if (fatalInvalidUpdates) {
          qFatal("TableView: the data source gave no cell for %s", qPrintable(p.toString()));
        }
        cell = std::make_shared<TableViewCell>();
      }
      configureCell(cell, p);
      const Rect r = rectForRowAtIndexPath(p);
      cell->setFrame({0, r.minY(), width, r.height()});
      // Entered into the map before willDisplayCell, so the delegate can already look the cell up
      // by its path.
      visible_.emplace(p, cell);
      if (cell->superview().get() != this) {
        // Cells lie below headers, the table's own header and footer views.
        insertSubview(cell, backgroundView_ ? 1 : 0);
      }
      cell->setHidden(false);
      if (d) {
        d->willDisplayCell(*this, cell, p);
      }
    } else {
      cell = it->second;
      const Rect r = rectForRowAtIndexPath(p);
      // A row that stays is placed again, since its position or the width may have changed since
      // the last pass, for example after an update above it. It is not configured again.
      cell->setFrame({0, r.minY(), width, r.height()});
    }
    cell->layoutIfNeeded();
  }

  // Headers and footers of the sections on screen.
  std::set<int> sectionsShown;
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    const Section& sec = sections_[static_cast<std::size_t>(s)];
    // Sections are stacked in ascending order, so the first one that starts below the screen ends
    // the search.
    if (sec.top >= visibleRect.maxY()) {
      break;
    }
    if (sec.top + sec.height() > visibleRect.minY()) {
      sectionsShown.insert(s);
    }
  }
  for (auto* map : {&headers_, &footers_}) {
    for (auto it = map->begin(); it != map->end();) {
      if (sectionsShown.count(it->first) == 0) {
        enqueueHeaderFooter(it->second);
        it = map->erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const int s : sectionsShown) {
    layoutHeaderFooter(true, s, visibleRect);
    layoutHeaderFooter(false, s, visibleRect);
  }
  inLayout_ = false;
}

// A view from the delegate comes before a title from the data source. Null means the section shows
// nothing there, even if its geometry reserves height for it.
View::Ptr TableView::makeHeaderFooter(bool header, int section) {
  auto d = tableDelegate();
  if (d) {
    if (auto v = header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section)) {
      return v;
    }
  }
  auto ds = dataSource();
  const QString title = !ds      ? QString()
                        : header ? ds->titleForHeaderInSection(*this, section)
                                 : ds->titleForFooterInSection(*this, section);
  if (title.isEmpty()) {
    return nullptr;
  }
  auto view = dequeueReusableHeaderFooterViewWithIdentifier(kTitleHeaderIdentifier);
  if (!view) {
    view = std::make_shared<TableViewHeaderFooterView>(kTitleHeaderIdentifier);
  }
  if (style_ == TableViewStyle::Grouped) {
    view->setBackgroundColor(std::nullopt);
  }
  // Only headers of grouped tables are put in capitals; their footers and all plain titles keep
  // the text as given.
  view->textLabel()->setText(style_ == TableViewStyle::Grouped && header ? title.toUpper() : title);
  return view;
}

void TableView::layoutHeaderFooter(bool header, int section, const Rect& visible) {
  const Section& sec = sections_[static_cast<std::size_t>(section)];
  const double height = header ? sec.header : sec.footer;
  auto& map = header ? headers_ : footers_;
  // Without height there is nothing to show, so neither the delegate nor the data source is asked
  // for a view.
  if (height <= 0) {
    return;
  }
  auto it = map.find(section);
  View::Ptr view;
  if (it == map.end()) {
    view = makeHeaderFooter(header, section);
    if (!view) {
      return;
    }
    map.emplace(section, view);
    addSubview(view);
  } else {
    view = it->second;
  }
  const double sectionBottom = sec.top + sec.height();
  double y = header ? sec.top : sectionBottom - sec.footer;
  if (style_ == TableViewStyle::Plain) {
    // Plain tables pin the header to the top edge (and the footer to the bottom) while its section shows.
    const double top = visible.minY() + contentInset().top;
    const double bottom = visible.maxY() - contentInset().bottom;
    if (header) {
      // With a section from 100 to 562, a header of 22 and no footer, a screen top of 300 puts the
      // header at 300, while a top of 550 puts it at 540, pushed up by the section's end. Above
      // the section it rests at 100. The inner max keeps the upper limit from falling below the
      // lower one, which std::clamp does not allow.
      y = std::clamp(top, sec.top, std::max(sec.top, sectionBottom - sec.footer - height));
    } else {
      // The mirror image for the footer: it sticks to the bottom edge, but rises no higher than
      // the first row and sinks no lower than the end of its section.
      y = std::clamp(bottom - height, sec.rowsTop(), sectionBottom - height);
    }
  }
  view->setFrame({0, y, visible.width(), height});
  if (header) {
    // A pinned header overlaps the rows that scroll beneath it, so it has to be above them in the
    // subview order.
    bringSubviewToFront(view);
  }
}

// Updates ----------------------------------------------------------------------------------------------------

void TableView::beginUpdates() {
  ensureLoaded();
  ++updateDepth_;
}

void TableView::endUpdates() {
  // An end without a matching begin is ignored, so the depth cannot fall below zero.
  if (updateDepth_ == 0) {
    return;
  }
  if (--updateDepth_ > 0) {
    return;
  }
  // The batch is taken out and the member cleared before it is applied, because applying it calls
  // the data source and delegate, and an update they start must begin with an empty batch.
  Updates u = std::move(pending_);
  pending_ = Updates();
  applyUpdates(u);
}

// Wraps itself in a begin and end pair: called alone it applies at once, inside an open batch it
// only adds to it. The sets swallow duplicates. Inserted sections are numbered as they will stand
// after the whole batch.
void TableView::insertSections(const std::set<int>& sections, TableViewRowAnimation animation) {
  beginUpdates();
  // The flag is shared by the batch: one animated change is enough to make all incoming rows fade
  // in.
  pending_.animated |= animation != TableViewRowAnimation::None;
  pending_.insertSections.insert(sections.begin(), sections.end());
  endUpdates();
}

// Numbers refer to the sections before the batch. The animation is not used, as removed rows leave
// at once.
void TableView::deleteSections(const std::set<int>& sections, TableViewRowAnimation) {
  beginUpdates();
  pending_.deleteSections.insert(sections.begin(), sections.end());
  endUpdates();
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation animation) {
  beginUpdates();
  pending_.animated |= animation != TableViewRowAnimation::None;
  pending_.reloadSections.insert(sections.begin(), sections.end());
  endUpdates();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  beginUpdates();
  pending_.animated |= animation != TableViewRowAnimation::None;
  pending_.insertRows.insert(paths.begin(), paths.end());
  endUpdates();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
  beginUpdates();
  pending_.deleteRows.insert(paths.begin(), paths.end());
  endUpdates();
}

// Paths refer to the rows before the batch, as for deletions. A row may not be both reloaded and
// deleted in the same batch.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  beginUpdates();
  pending_.animated |= animation != TableViewRowAnimation::None;
  pending_.reloadRows.insert(paths.begin(), paths.end());
  endUpdates();
}

// Either ends the program or falls back on a full reload, which makes table and data agree again
// at the price of the selection. The caller must stop at once, since the geometry and cells it was
// working with have been replaced.
bool TableView::invalidUpdate(const QString& message) {
  if (fatalInvalidUpdates) {
    qFatal("TableView: invalid update: %s", qPrintable(message));
  }
  qCritical("TableView: invalid update: %s; reloading from the data source", qPrintable(message));
  reloadData();
  return false;
}

// Turns one batch into two maps from old to new places, then moves cells and selection along them.
// sections_ still describes the state before the batch, while the data source must already
// describe the state after it. No cell or selection is touched until all checks have passed.
void TableView::applyUpdates(const Updates& u) {
  auto ds = dataSource();
  if (!ds) {
    return;
  }
  const int oldSections = static_cast<int>(sections_.size());
  const int newSections = std::max(0, ds->numberOfSectionsInTableView(*this));

  // Sections: the survivors keep their order and fill the places the inserts leave.
  for (const int s : u.deleteSections) {
    if (s < 0 || s >= oldSections) {
      invalidUpdate(QStringLiteral("deleting section %1 of %2").arg(s).arg(oldSections));
      return;
    }
  }
  for (const int s : u.reloadSections) {
    if (s < 0 || s >= oldSections || u.deleteSections.count(s)) {
      invalidUpdate(QStringLiteral("reloading section %1 of %2").arg(s).arg(oldSections));
      return;
    }
  }
  for (const int s : u.insertSections) {
    if (s < 0 || s >= newSections) {
      invalidUpdate(QStringLiteral("inserting section %1 of %2").arg(s).arg(newSections));
      return;
    }
  }
  if (oldSections - static_cast<int>(u.deleteSections.size()) + static_cast<int>(u.insertSections.size()) !=
      newSections) {
    return void(invalidUpdate(QStringLiteral("%1 sections after the update, but %2 before, %3 deleted and %4 inserted")
                                  .arg(newSections)
                                  .arg(oldSections)
                                  .arg(u.deleteSections.size())
                                  .arg(u.insertSections.size())));
  }
  // Survivors take the lowest numbers not claimed by an insert. With three sections, section 1
  // deleted and a new one inserted at 0, section 0 becomes 1, section 1 stays at -1 as deleted,
  // and section 2 remains 2.
  std::vector<int> sectionMap(static_cast<std::size_t>(oldSections), -1);  // old -> new
  {
    int next = 0;
    for (int s = 0; s < oldSections; ++s) {
      if (u.deleteSections.count(s)) {
        continue;
      }
      while (u.insertSections.count(next)) {
        ++next;
      }
      sectionMap[static_cast<std::size_t>(s)] = next++;
    }
  }

  // Rows of each surviving section, with the same rule.
  std::map<IndexPath, IndexPath> rowMap;  // old -> new, survivors only
  std::set<IndexPath> reloaded;           // new paths of reloaded rows
  for (const auto& p : u.deleteRows) {
    if (p.section < 0 || p.section >= oldSections || p.row < 0 ||
        p.row >= sections_[static_cast<std::size_t>(p.section)].rows()) {
      return void(invalidUpdate(QStringLiteral("deleting row %1 that is not there").arg(p.toString())));
    }
  }
  for (const auto& p : u.reloadRows) {
    if (!validIndexPath(p) || u.deleteRows.count(p)) {
      return void(invalidUpdate(QStringLiteral("reloading row %1 that is not there").arg(p.toString())));
    }
  }
  for (const auto& p : u.insertRows) {
    if (p.section < 0 || p.section >= newSections || p.row < 0) {
      return void(invalidUpdate(QStringLiteral("inserting row %1 into no section").arg(p.toString())));
    }
  }
  for (int s = 0; s < oldSections; ++s) {
    const int ns = sectionMap[static_cast<std::size_t>(s)];
    if (ns < 0) {
      continue;
    }
    const int oldRows = sections_[static_cast<std::size_t>(s)].rows();
    const int newRows = std::max(0, ds->numberOfRowsInSection(*this, ns));
    // Left out of rowMap on purpose: its cells are recycled, its selection is dropped, and its row
    // count may change without matching inserts and deletes.
    if (u.reloadSections.count(s)) {
      continue;  // all its rows are new
    }
    std::set<int> inserts;
    // Paths sort by section first, so the changes of one section lie together and the walk can
    // start at its row 0. Inserts are looked up by the new section number, deletes below by the
    // old one.
    for (auto it = u.insertRows.lower_bound(IndexPath(0, ns)); it != u.insertRows.end() && it->section == ns; ++it) {
      if (it->row >= newRows) {
        return void(invalidUpdate(QStringLiteral("inserting row %1 of %2").arg(it->toString()).arg(newRows)));
      }
      inserts.insert(it->row);
    }
    int deletes = 0;
    for (auto it = u.deleteRows.lower_bound(IndexPath(0, s)); it != u.deleteRows.end() && it->section == s; ++it) {
      ++deletes;
    }
    if (oldRows - deletes + static_cast<int>(inserts.size()) != newRows) {
      return void(invalidUpdate(QStringLiteral("section %1 has %2 rows after the update, but had %3 before, "
                                               "with %4 deleted and %5 inserted")
                                    .arg(ns)
                                    .arg(newRows)
                                    .arg(oldRows)
                                    .arg(deletes)
                                    .arg(inserts.size())));
    }
    // The rule used for sections, applied to rows. Of four rows with row 1 deleted and new ones
    // inserted at 0 and 2, row 0 goes to 1, row 2 to 3 and row 3 to 4, which makes the five rows
    // the count check expects.
    int next = 0;
    for (int r = 0; r < oldRows; ++r) {
      if (u.deleteRows.count(IndexPath(r, s))) {
        continue;
      }
      while (inserts.count(next)) {
        ++next;
      }
      rowMap.emplace(IndexPath(r, s), IndexPath(next, ns));
      if (u.reloadRows.count(IndexPath(r, s))) {
        reloaded.insert(IndexPath(next, ns));
      }
      ++next;
    }
  }

  // The update adds up: carry cells and selection over to their new index paths.
  std::map<IndexPath, TableViewCell::Ptr> carried;
  for (auto& [old, cell] : visible_) {
    auto it = rowMap.find(old);
    // A reloaded row gives up its cell even though the row survives, so layoutRows asks the data
    // source for a fresh one.
    if (it == rowMap.end() || reloaded.count(it->second)) {
      enqueueCell(cell, old, true);
    } else {
      carried.emplace(it->second, cell);
    }
  }
  visible_ = std::move(carried);
  std::set<IndexPath> selection;
  for (const auto& p : selected_) {
    // The lookup does not exclude reloaded rows, so they stay selected; deleted rows and rows of
    // reloaded sections do not.
    auto it = rowMap.find(p);
    if (it != rowMap.end()) {
      selection.insert(it->second);
    }
  }
  selected_ = std::move(selection);
  if (swiped_) {
    auto it = rowMap.find(*swiped_);
    swiped_ = it == rowMap.end() ? std::nullopt : std::optional<IndexPath>(it->second);
  }
  // Header and footer views are keyed by section number and may show outdated titles, so they are
  // all fetched again by layoutRows.
  dropHeadersAndFooters();
  rebuildGeometry();
  for (auto& [p, cell] : visible_) {
    cell->setSelected(selected_.count(p) != 0, false);
  }
  // Keep the offset within the content that is left.
  if (contentOffset().y > maximumContentOffset().y) {
    setContentOffset({contentOffset().x, maximumContentOffset().y});
  }
  // Holds every surviving row, on screen or not. A row that was there before and merely moves into
  // view because others were deleted must not fade in as if it were new.
  std::set<IndexPath> kept;
  for (const auto& [old, now] : rowMap) {
    if (reloaded.count(now) == 0) {
      kept.insert(now);
    }
  }
  layoutRows();
  if (u.animated) {
    // Rows that came in (inserted or reloaded) fade in where they now stand.
    for (const auto& [p, cell] : visible_) {
      if (kept.count(p) == 0) {
        cell->setAlpha(0);
        // The copied pointer keeps the cell alive until the animation block has run, even if the
        // table drops it meanwhile.
        auto target = cell;
        ViewAnimation::animateWithDuration(0.3, [target] { target->setAlpha(1); });
      }
    }
  }
}

// Selection --------------------------------------------------------------------------------------------------

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) {
    return std::nullopt;
  }
  // The lowest path in sort order, which with several rows selected need not be the one chosen
  // last.
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

// Selection from code: the delegate is not told, in contrast to userSelect. No path clears the
// selection. In single selection the other rows are deselected first, and a path that is not there
// then leaves nothing selected.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position) {
  ensureLoaded();
  const bool multiple = editing_ ? allowsMultipleSelectionDuringEditing_ : allowsMultipleSelection_;
  if (!multiple || !indexPath) {
    // Works on a copy, because deselectRowAtIndexPath erases from the set being walked.
    for (const auto& p : std::set<IndexPath>(selected_)) {
      if (!indexPath || p != *indexPath) {
        deselectRowAtIndexPath(p, animated);
      }
    }
  }
  if (!indexPath || !validIndexPath(*indexPath)) {
    return;
  }
  selected_.insert(*indexPath);
  if (auto it = visible_.find(*indexPath); it != visible_.end()) {
    it->second->setSelected(true, animated);
  }
  if (position != TableViewScrollPosition::None) {
    scrollToRowAtIndexPath(*indexPath, position, animated);
  }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  selected_.erase(indexPath);
  if (auto it = visible_.find(indexPath); it != visible_.end()) {
    it->second->setSelected(false, animated);
  }
}

// Selection by the user, with the delegate consulted at each step: it may return another path to
// redirect the choice or nothing to refuse it. In multiple selection, a tap on a selected row
// deselects it.
void TableView::userSelect(const IndexPath& indexPath) {
  const bool multiple = editing_ ? allowsMultipleSelectionDuringEditing_ : allowsMultipleSelection_;
  const bool allowed = editing_ ? (allowsSelectionDuringEditing_ || multiple) : allowsSelection_;
  if (!allowed) {
    return;
  }
  auto d = tableDelegate();
  if (multiple && selected_.count(indexPath)) {
    const auto target = d ? d->willDeselectRowAtIndexPath(*this, indexPath) : std::optional<IndexPath>(indexPath);
    if (!target) {
      return;
    }
    deselectRowAtIndexPath(*target, false);
    if (d) {
      d->didDeselectRowAtIndexPath(*this, *target);
    }
    return;
  }
  const auto target = d ? d->willSelectRowAtIndexPath(*this, indexPath) : std::optional<IndexPath>(indexPath);
  // The delegate may have named another row, so the path is checked again before it enters the
  // selection.
  if (!target || !validIndexPath(*target)) {
    return;
  }
  // Other rows are deselected only after the delegate has accepted the new one, so a refusal
  // leaves the old selection as it was. A row whose own deselection is refused stays selected.
  if (!multiple) {
    for (const auto& p : std::set<IndexPath>(selected_)) {
      if (p == *target) {
        continue;
      }
      const auto dt = d ? d->willDeselectRowAtIndexPath(*this, p) : std::optional<IndexPath>(p);
      if (!dt) {
        continue;
      }
      deselectRowAtIndexPath(*dt, false);
      if (d) {
        d->didDeselectRowAtIndexPath(*this, *dt);
      }
    }
  }
  selected_.insert(*target);
  if (auto it = visible_.find(*target); it != visible_.end()) {
    it->second->setSelected(true, false);
  }
  if (d) {
    d->didSelectRowAtIndexPath(*this, *target);
  }
}

// Editing ----------------------------------------------------------------------------------------------------

bool TableView::canEdit(const IndexPath& indexPath) {
  auto ds = dataSource();
  return ds && ds->canEditRowAtIndexPath(*this, indexPath);
}

TableViewCellEditingStyle TableView::editingStyleFor(const IndexPath& indexPath) {
  auto d = tableDelegate();
  return d ? d->editingStyleForRowAtIndexPath(*this, indexPath) : TableViewCellEditingStyle::Delete;
}

void TableView::setEditing(bool editing, bool animated) {
  ensureLoaded();
  // Has to come before editing_ changes, because endSwipe reads it to decide whether the cell
  // should leave its editing look. It also runs when the mode stays the same, so asking for the
  // current mode still closes an open confirmation.
  endSwipe();
  if (editing_ == editing) {
    return;
  }
  editing_ = editing;
  // Switching modes drops a selection that the new mode may not allow.
  for (const auto& p : std::set<IndexPath>(selected_)) {
    deselectRowAtIndexPath(p, false);
  }
  for (const auto& [p, cell] : visible_) {
    cell->setEditingStyle(editingStyleFor(p));
    cell->setEditing(editing && canEdit(p), animated);
  }
}

void TableView::endSwipe() {
  if (!swiped_) {
    return;
  }
  // The path is copied and the member cleared before anything else is called, so a delegate that
  // reloads or ends editing from its callback does not come back in here for the same row.
  const IndexPath p = *swiped_;
  swiped_.reset();
  if (auto it = visible_.find(p); it != visible_.end()) {
    it->second->hideDeleteConfirmation();
    // While the whole table is in editing mode, only the confirmation goes away and the cell keeps
    // its editing controls.
    if (!editing_) {
      it->second->setEditing(false, true);
    }
  }
  if (auto d = tableDelegate()) {
    d->didEndEditingRowAtIndexPath(*this, p);
  }
}

// Opens the delete confirmation for the row at the point, and returns true only when it did. With
// one already open, a further stroke on any row merely closes it.
bool TableView::swipeLeftAtPoint(const Point& point) {
  ensureLoaded();
  layoutIfNeeded();
  const auto p = indexPathForRowAtPoint(point);
  if (editing_ || !p) {
    return false;
  }
  if (swiped_) {
    endSwipe();
    return false;
  }
  const auto ds = dataSource();
  // The confirmation would lead nowhere unless the data source handles commits, so that is asked
  // first, then whether this row may be edited and whether its style is Delete.
  if (!ds || !ds->handlesEditCommits() || !canEdit(*p) || editingStyleFor(*p) != TableViewCellEditingStyle::Delete) {
    return false;
  }
  auto d = tableDelegate();
  if (d) {
    d->willBeginEditingRowAtIndexPath(*this, *p);
  }
  swiped_ = p;
  if (auto it = visible_.find(*p); it != visible_.end()) {
    const QString title =
        d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, *p) : TableViewCell::deleteConfirmationTitle();
    it->second->showDeleteConfirmation(title);
  }
  return true;
}

std::shared_ptr<SwipeGestureRecognizer> TableView::swipeGestureRecognizer() {
  if (!swipe_) {
    // Made on first use, since no shared pointer to the table exists during its construction. The
    // handler holds the table weakly: the table keeps the recognizer, and a strong pointer back
    // would keep both alive for good.
    std::weak_ptr<View> weak = sharedView();
    swipe_ = std::make_shared<SwipeGestureRecognizer>([weak](GestureRecognizer& recognizer) {
      auto self = std::static_pointer_cast<TableView>(weak.lock());
      if (!self) {
        return;
      }
      // Only a stroke along the rows: in a table turned into a horizontal list the same stroke scrolls it.
      const Point along = self->convertPointFromView({-1, 0}, nullptr) - self->convertPointFromView({0, 0}, nullptr);
      // The subtraction leaves only the direction of the stroke in the table's own coordinates. An
      // upright table gives -1 and passes; one turned by a quarter gives about 0 and does not.
      if (along.x < -0.5) {
        (void)self->swipeLeftAtPoint(recognizer.locationInView(self.get()));
      }
    });
    swipe_->setDirection(SwipeGestureRecognizerDirectionLeft);
    swipeBesidePan_ = std::make_shared<SwipeBesidePan>();
    swipe_->setDelegate(swipeBesidePan_);
    addGestureRecognizer(swipe_);
  }
  return swipe_;
}

void TableView::didMoveToWindow() {
  ScrollView::didMoveToWindow();
  if (window()) {
    (void)swipeGestureRecognizer();
  }
}

void TableView::touchesBegan(const TouchSet& touches, const Event* event) {
  touchStart_.reset();
  if (touches.size() == 1) {
    // Measured outside the table's own coordinates, which shift under a resting finger when the
    // content scrolls. Anything but a single touch leaves no start and so cannot become a tap.
    touchStart_ = touches.front()->locationInView(nullptr);
  }
}

void TableView::touchesEnded(const TouchSet& touches, const Event* event) {
  if (!touchStart_ || touches.size() != 1 || isDragging()) {
    touchStart_.reset();
    return;
  }
  const Point end = touches.front()->locationInView(nullptr);
  const Point moved = end - *touchStart_;
  touchStart_.reset();
  // Up to 10 points along each axis still count as a tap: a move of 8 and -9 does, one of 11 and 0
  // does not.
  if (std::abs(moved.x) <= 10 && std::abs(moved.y) <= 10) {
    tapAtPoint(touches.front()->locationInView(this));
  }
}

void TableView::tapAtPoint(const Point& point) {
  ensureLoaded();
  layoutIfNeeded();
  catchScrolling();
  const auto p = indexPathForRowAtPoint(point);
  if (swiped_) {
    const IndexPath swiped = *swiped_;
    auto it = visible_.find(swiped);
    // Decided before endSwipe, which hides the button whose rectangle is tested here.
    const bool onButton = it != visible_.end() && p == swiped &&
                          it->second->deleteConfirmationRect().contains(it->second->convertPointFromView(point, this));
    endSwipe();
    if (onButton) {
      if (auto ds = dataSource()) {
        // The swipe is already closed and the path is a copy, so the data source is free to delete
        // the row from within this call.
        ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, swiped);
      }
    }
    return;  // a tap with a confirmation showing only dismisses it
  }
  if (!p) {
    return;
  }
  auto it = visible_.find(*p);
  if (it == visible_.end()) {
    return;
  }
  const auto& cell = it->second;
  const Point inCell = cell->convertPointFromView(point, this);
  // A tap on the control at the row's edge acts on the row instead of selecting it. When several
  // rows can be selected while editing, the tap goes on to userSelect instead.
  if (editing_ && !allowsMultipleSelectionDuringEditing_ && cell->isEditing() &&
      cell->editingControlRect().contains(inCell)) {
    const auto style = editingStyleFor(*p);
    if (style == TableViewCellEditingStyle::Delete) {
      // The delete control opens the same confirmation as a swipe and shares its state, so the
      // next tap anywhere is handled by the branch above.
      swiped_ = p;
      if (auto d = tableDelegate()) {
        d->willBeginEditingRowAtIndexPath(*this, *p);
      }
      auto d = tableDelegate();
      cell->showDeleteConfirmation(d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, *p)
                                     : TableViewCell::deleteConfirmationTitle());
    } else if (style == TableViewCellEditingStyle::Insert) {
      if (auto ds = dataSource()) {
        ds->commitEditingStyle(*this, TableViewCellEditingStyle::Insert, *p);
      }
    }
    return;
  }
  // The accessory's touch area is the last 44 points of the cell: in a cell 320 wide it starts at
  // 276. The tap goes to the delegate and does not select the row.
  if (!editing_ && cell->accessoryType() == TableViewCellAccessoryType::DetailDisclosureButton &&
      inCell.x >= cell->bounds().width() - 44) {
    if (auto d = tableDelegate()) {
      d->accessoryButtonTappedForRowWithIndexPath(*this, *p);
    }
    return;
  }
  userSelect(*p);
}

}  // namespace ui
