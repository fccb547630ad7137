/*
 * Shows the items of a data source where a layout object places them, keeping views just for the
 * elements that meet the current bounds. A reload caches the section and item counts, the layout
 * is then prepared, and layoutItems matches the views on screen to the layout's attributes,
 * recycling those that left before asking for new ones. Scrolling and resizing run the same pass
 * again, preparing the layout anew where it asks for that. Selection is kept by index path apart
 * from the cells, so it survives recycling until the next full reload. Taps are told from drags
 * here and go through the delegate, while selection by code does not.
 */
#include "Platform/UI/Lists/CollectionView.h"

#include "Platform/UI/Lists/TableView.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace ui {

CollectionView::CollectionView(const Rect& frame, CollectionViewLayout::Ptr layout)
    : ScrollView(frame), layout_(std::move(layout)) {
  setBackgroundColor(Color::black());
}

CollectionView::~CollectionView() = default;

// The new layout may have been prepared earlier, so it is marked invalid to make the next pass
// prepare it and take its content size. Cells on screen stay and are moved by that pass.
void CollectionView::setCollectionViewLayout(CollectionViewLayout::Ptr layout) {
  layout_ = std::move(layout);
  if (layout_) {
    layout_->valid_ = false;
  }
  setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // Nothing is fetched yet: the next layout pass or count query sees the cleared flag and reloads.
  loaded_ = false;
  setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
  if (layout_) {
    layout_->valid_ = false;
  }
  setNeedsLayout();
}

void CollectionView::registerClass(CellFactory factory, const QString& reuseIdentifier) {
  cellFactories_[reuseIdentifier] = std::move(factory);
}

void CollectionView::registerClassForSupplementaryViewOfKind(SupplementaryFactory factory, const QString& kind,
                                                             const QString& reuseIdentifier) {
  supplementaryFactories_[{kind, reuseIdentifier}] = std::move(factory);
}

// Takes the cell pooled last under the identifier, or else builds one with the registered factory.
// The index path plays no part in the choice.
CollectionViewCell::Ptr CollectionView::dequeueReusableCellWithReuseIdentifier(const QString& identifier,
                                                                               const IndexPath& indexPath) {
  auto& pool = cellPool_[identifier];
  if (!pool.empty()) {
    auto cell = std::move(pool.back());
    pool.pop_back();
    return cell;
  }
  CollectionViewCell::Ptr cell;
  if (auto f = cellFactories_.find(identifier); f != cellFactories_.end()) {
    cell = f->second();
  }
  if (!cell) {
    // An unregistered identifier either ends the program or, with the fatal check off, yields a
    // plain cell so that the caller still gets a non-null one.
    if (TableView::invalidUpdatesAreFatal()) {
      qFatal("CollectionView: no cell class registered for \"%s\"", qPrintable(identifier));
    }
    cell = std::make_shared<CollectionViewCell>();
  }
  cell->setReuseIdentifier(identifier);
  return cell;
}

CollectionReusableView::Ptr CollectionView::dequeueReusableSupplementaryViewOfKind(const QString& kind,
                                                                                   const QString& identifier,
                                                                                   const IndexPath& indexPath) {
  auto& pool = supplementaryPool_[{kind, identifier}];
  if (!pool.empty()) {
    auto view = std::move(pool.back());
    pool.pop_back();
    return view;
  }
  CollectionReusableView::Ptr view;
  if (auto f = supplementaryFactories_.find({kind, identifier}); f != supplementaryFactories_.end()) {
    view = f->second();
  }
  if (!view) {
    if (TableView::invalidUpdatesAreFatal()) {
      qFatal("CollectionView: no %s view registered for \"%s\"", qPrintable(kind), qPrintable(identifier));
    }
    view = std::make_shared<CollectionReusableView>();
  }
  view->setReuseIdentifier(identifier);
  return view;
}

void CollectionView::enqueueCell(const CollectionViewCell::Ptr& cell, const IndexPath& indexPath) {
  cell->removeFromSuperview();
  // The delegate is told before prepareForReuse, so it still sees the cell with the content it was
  // showing.
  if (auto d = collectionDelegate()) {
    d->didEndDisplayingCell(*this, cell, indexPath);
  }
  cell->prepareForReuse();
  cellPool_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::enqueueSupplementary(const QString& kind, const CollectionReusableView::Ptr& view) {
  view->removeFromSuperview();
  view->prepareForReuse();
  supplementaryPool_[{kind, view->reuseIdentifier()}].push_back(view);
}

// Recycles each view on screen, forgets the selection without telling the delegate, counts afresh
// and lays out again. The counts must be filled before the layout is prepared, as it may ask for
// them.
void CollectionView::reloadData() {
  for (const auto& [p, cell] : visible_) {
    enqueueCell(cell, p);
  }
  visible_.clear();
  for (const auto& [key, view] : visibleSupplementary_) {
    enqueueSupplementary(key.first, view);
  }
  visibleSupplementary_.clear();
  selected_.clear();
  auto ds = dataSource();
  // With no data source the counts are empty but the view still becomes loaded, so later passes do
  // not reload over and over. Negative counts are taken as zero.
  const int sections = ds ? std::max(0, ds->numberOfSectionsInCollectionView(*this)) : 0;
  counts_.assign(static_cast<std::size_t>(sections), 0);
  for (int s = 0; s < sections; ++s) {
    counts_[static_cast<std::size_t>(s)] = std::max(0, ds->numberOfItemsInSection(*this, s));
  }
  loaded_ = true;
  if (layout_) {
    layout_->valid_ = false;
  }
  prepareIfNeeded();
  layoutItems();
}

// Just the cells on screen are replaced: once out of visible_, layoutItems asks the data source
// for them again. Counts and selection are kept, so this does not serve for inserted or removed
// items.
void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
  for (const auto& p : indexPaths) {
    if (auto it = visible_.find(p); it != visible_.end()) {
      auto cell = it->second;
      visible_.erase(it);
      enqueueCell(cell, p);
    }
  }
  if (layout_) {
    layout_->valid_ = false;
  }
  prepareIfNeeded();
  layoutItems();
}

int CollectionView::numberOfSections() {
  if (!loaded_) {
    reloadData();
  }
  return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  if (!loaded_) {
    reloadData();
  }
  // A section out of range has no items.
  return section >= 0 && section < static_cast<int>(counts_.size()) ? counts_[static_cast<std::size_t>(section)] : 0;
}

void CollectionView::prepareIfNeeded() {
  if (!layout_) {
    return;
  }
  if (!layout_->valid_) {
    layout_->collectionView_ = std::static_pointer_cast<CollectionView>(sharedView());
    // Marked valid before prepareLayout runs, so a query from the layout that leads back here does
    // not start a second preparation.
    layout_->valid_ = true;
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
  }
}

void CollectionView::layoutSubviews() {
  if (!loaded_) {
    reloadData();
    return;
  }
  // Compares sizes alone, against the size stored by the last layoutItems pass; a moved offset is
  // handled in contentOffsetDidChange.
  if (bounds().size != lastBoundsSize_ && layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) {
    layout_->valid_ = false;
  }
  prepareIfNeeded();
  layoutItems();
}

void CollectionView::contentOffsetDidChange() {
  if (!loaded_ || !layout_) {
    return;
  }
  // Asked at every offset change, so a layout that depends on the offset can be prepared again
  // while scrolling. Others just get their visible views updated.
  if (layout_->shouldInvalidateLayoutForBoundsChange(bounds())) {
    layout_->valid_ = false;
  }
  prepareIfNeeded();
  layoutItems();
}

void CollectionView::layoutItems() {
  // Delegate and data source calls below may lead back here, and a nested pass would change the
  // maps being walked.
  if (inLayout_ || !layout_ || !loaded_) {
    return;
  }
  inLayout_ = true;
  lastBoundsSize_ = bounds().size;
  // The maps below point into this vector, so it has to outlive them.
  const auto attributes = layout_->layoutAttributesForElementsInRect(bounds());
  std::map<IndexPath, const CollectionViewLayoutAttributes*> cells;
  std::map<SupplementaryKey, const CollectionViewLayoutAttributes*> supplementary;
  for (const auto& a : attributes) {
    // Elements outside the bounds are dropped even if the layout returns them, but those with an
    // empty frame are kept.
    if (!a.frame.intersects(bounds()) && !a.frame.isEmpty()) {
      continue;
    }
    if (a.isCell()) {
      // Skips items beyond the cached counts: with counts of 3 and 2, row 2 of section 1 and
      // anything in section 2 get no cell.
      if (a.indexPath.section < static_cast<int>(counts_.size()) &&
          a.indexPath.row < counts_[static_cast<std::size_t>(a.indexPath.section)]) {
        cells[a.indexPath] = &a;
      }
    } else {
      supplementary[{a.representedElementKind, a.indexPath}] = &a;
    }
  }
  // Views that left go to the pools before new ones are requested, so a row scrolled off at the
  // top can serve the row appearing at the bottom in the same pass.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!cells.count(it->first)) {
      // Cell and path are copied because erasing destroys the entry, and it is erased first so
      // that the delegate no longer finds the cell as visible.
      auto cell = it->second;
      const IndexPath p = it->first;
      it = visible_.erase(it);
      enqueueCell(cell, p);
    } else {
      ++it;
    }
  }
  for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
    if (!supplementary.count(it->first)) {
      enqueueSupplementary(it->first.first, it->second);
      it = visibleSupplementary_.erase(it);
    } else {
      ++it;
    }
  }
  auto ds = dataSource();
  auto d = collectionDelegate();
  for (const auto& [p, a] : cells) {
    auto it = visible_.find(p);
    CollectionViewCell::Ptr cell;
    if (it == visible_.end()) {
      // The data source is held weakly: a screen that went while its list still moves (a fling ending after the
      // screen was closed) leaves nothing more to show.
      if (!ds) {
        continue;
      }
      cell = ds->cellForItemAtIndexPath(*this, p);
      if (!cell) {
        if (TableView::invalidUpdatesAreFatal()) {
          qFatal("CollectionView: the data source gave no cell for %s", qPrintable(p.toString()));
        }
        cell = std::make_shared<CollectionViewCell>();
      }
      // A recycled cell may carry the state of its former item, so selection is set from selected_
      // each time a cell is placed.
      cell->setSelected(selected_.count(p) != 0);
      visible_.emplace(p, cell);
      // Cells go in at the back and supplementary views at the front, which keeps headers above
      // the cells.
      insertSubview(cell, 0);
      cell->applyLayoutAttributes(*a);
      if (d) {
        d->willDisplayCell(*this, cell, p);
      }
    } else {
      cell = it->second;
      cell->applyLayoutAttributes(*a);
    }
  }
  for (const auto& [key, a] : supplementary) {
    auto it = visibleSupplementary_.find(key);
    CollectionReusableView::Ptr view;
    if (it == visibleSupplementary_.end()) {
      view = ds ? ds->viewForSupplementaryElementOfKind(*this, key.first, key.second) : nullptr;
      // Unlike a missing cell, a missing supplementary view is accepted; it is not recorded, so
      // the next pass asks again.
      if (!view) {
        continue;
      }
      visibleSupplementary_.emplace(key, view);
      addSubview(view);
    } else {
      view = it->second;
    }
    view->applyLayoutAttributes(*a);
  }
  // Higher z-indexes (pinned headers) lie on top.
  for (const auto& [key, a] : supplementary) {
    // Done in each pass, since a view added above would otherwise cover one raised earlier.
    if (a->zIndex > 0) {
      if (auto it = visibleSupplementary_.find(key); it != visibleSupplementary_.end()) {
        bringSubviewToFront(it->second);
      }
    }
  }
  inLayout_ = false;
}

std::vector<CollectionViewCell::Ptr> CollectionView::visibleCells() {
  layoutIfNeeded();
  std::vector<CollectionViewCell::Ptr> cells;
  for (const auto& [p, c] : visible_) {
    cells.push_back(c);
  }
  return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> paths;
  for (const auto& [p, c] : visible_) {
    paths.push_back(p);
  }
  return paths;
}

// Null for an item that is off screen, even if it exists. The pending layout runs first so that
// the answer fits the current bounds.
CollectionViewCell::Ptr CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) {
  layoutIfNeeded();
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

CollectionReusableView::Ptr CollectionView::supplementaryViewForElementKind(const QString& kind,
                                                                            const IndexPath& indexPath) {
  layoutIfNeeded();
  auto it = visibleSupplementary_.find({kind, indexPath});
  return it == visibleSupplementary_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const Point& point) {
  if (!loaded_) {
    reloadData();
  }
  prepareIfNeeded();
  if (!layout_) {
    return std::nullopt;
  }
  // Queries a small square around the point, then tests the exact point: for (50, 80) the square
  // spans 49 to 51 and 79 to 81. It relies on the layout, not on cells.
  for (const auto& a : layout_->layoutAttributesForElementsInRect({point.x - 1, point.y - 1, 2, 2})) {
    if (a.isCell() && !a.hidden && a.frame.contains(point)) {
      return a.indexPath;
    }
  }
  return std::nullopt;
}

// Compares pointers among the cells on screen, so a recycled cell has no path.
std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell::Ptr& cell) {
  for (const auto& [p, c] : visible_) {
    if (c == cell) {
      return p;
    }
  }
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) {
  if (!loaded_) {
    reloadData();
  }
  prepareIfNeeded();
  return layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : std::nullopt;
}

// Each axis is settled by itself, and one without a flag keeps its offset. For an item from y 1000
// to 1100 in bounds 400 high, top gives 1000, centred 850 and bottom 700, before clamping.
void CollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath, unsigned position, bool animated) {
  const auto a = layoutAttributesForItemAtIndexPath(indexPath);
  if (!a) {
    return;
  }
  const Rect b = bounds();
  const Rect f = a->frame;
  Point o = contentOffset();
  if (position & CollectionViewScrollPositionTop) {
    o.y = f.minY();
  } else if (position & CollectionViewScrollPositionCenteredVertically) {
    o.y = f.midY() - b.height() / 2;
  } else if (position & CollectionViewScrollPositionBottom) {
    o.y = f.maxY() - b.height();
  }
  if (position & CollectionViewScrollPositionLeft) {
    o.x = f.minX();
  } else if (position & CollectionViewScrollPositionCenteredHorizontally) {
    o.x = f.midX() - b.width() / 2;
  } else if (position & CollectionViewScrollPositionRight) {
    o.x = f.maxX() - b.width();
  }
  // With no position given, the offsets above are unused and the item's frame is passed to
  // scrollRectToVisible.
  if (position == CollectionViewScrollPositionNone) {
    scrollRectToVisible(f, animated);
    return;
  }
  setContentOffset(clampedOffset(o), animated);
}

// Selection by code: the delegate is not told. No index path clears the whole selection, in
// multiple mode too.
void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                           unsigned scrollPosition) {
  if (!allowsMultipleSelection_ || !indexPath) {
    // Walks a copy because deselecting erases from selected_ and still uses its argument
    // afterwards.
    for (const auto& p : std::set<IndexPath>(selected_)) {
      if (!indexPath || p != *indexPath) {
        deselectItemAtIndexPath(p, animated);
      }
    }
  }
  if (!indexPath) {
    return;
  }
  // An item off screen is remembered here, and its cell is marked once layoutItems creates it.
  selected_.insert(*indexPath);
  if (auto it = visible_.find(*indexPath); it != visible_.end()) {
    it->second->setSelected(true);
  }
  if (scrollPosition != CollectionViewScrollPositionNone) {
    scrollToItemAtIndexPath(*indexPath, scrollPosition, animated);
  }
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath, bool animated) {
  selected_.erase(indexPath);
  if (auto it = visible_.find(indexPath); it != visible_.end()) {
    it->second->setSelected(false);
  }
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event* event) {
  touchStart_.reset();
  if (touches.size() == 1) {
    // Measured with a null view, because this view's own coordinates shift with the scroll offset.
    touchStart_ = touches.front()->locationInView(nullptr);
  }
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event* event) {
  if (!touchStart_ || touches.size() != 1 || isDragging()) {
    touchStart_.reset();
    return;
  }
  const Point moved = touches.front()->locationInView(nullptr) - *touchStart_;
  touchStart_.reset();
  // Each axis is checked alone: a move of (10, 10) is still a tap, one of (11, 0) is not.
  if (std::abs(moved.x) <= 10 && std::abs(moved.y) <= 10) {
    tapAtPoint(touches.front()->locationInView(this));
  }
}

void CollectionView::tapAtPoint(const Point& point) {
  catchScrolling();
  const auto p = indexPathForItemAtPoint(point);
  if (!p || !allowsSelection_) {
    return;
  }
  auto d = collectionDelegate();
  // In multiple mode a tap on a selected item toggles it off. In single mode it goes on below and
  // is reported as selected again.
  if (allowsMultipleSelection_ && selected_.count(*p)) {
    if (d && !d->shouldDeselectItemAtIndexPath(*this, *p)) {
      return;
    }
    deselectItemAtIndexPath(*p, false);
    if (d) {
      d->didDeselectItemAtIndexPath(*this, *p);
    }
    return;
  }
  // Asked before the old selection is touched, so a refusal leaves it as it was.
  if (d && !d->shouldSelectItemAtIndexPath(*this, *p)) {
    return;
  }
  if (!allowsMultipleSelection_) {
    // The delegate hears of each item deselected before it hears of the new selection.
    for (const auto& old : std::set<IndexPath>(selected_)) {
      if (old != *p) {
        deselectItemAtIndexPath(old, false);
        if (d) {
          d->didDeselectItemAtIndexPath(*this, old);
        }
      }
    }
  }
  selected_.insert(*p);
  if (auto it = visible_.find(*p); it != visible_.end()) {
    it->second->setSelected(true);
  }
  if (d) {
    d->didSelectItemAtIndexPath(*this, *p);
  }
}

}  // namespace ui
