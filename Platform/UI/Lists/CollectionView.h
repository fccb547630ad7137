/*
 * Declares a scroll view whose content comes from a data source as sections of items and is
 * positioned by a separate layout object. The data source answers counts and hands out views,
 * while the delegate is asked about selection and told about display; both are held weakly, so
 * someone else must own them. Cells come from factories registered under a reuse identifier,
 * supplementary views from factories registered under a kind and an identifier. Views in use are
 * kept in ordered maps by index path, apart from the pools of idle ones.
 */
#pragma once

#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Lists/CollectionViewLayout.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Gestures/Touch.h"

#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace ui {

class CollectionView;

// Each position is its own bit, so a vertical and a horizontal choice can be combined: Top | Left
// is 1 | 8 = 9. Or-ing two of these enumerators gives an unsigned integer and not the enum, which
// is why the scrolling and selecting methods take a plain unsigned.
enum CollectionViewScrollPosition : unsigned {
  CollectionViewScrollPositionNone = 0,
  CollectionViewScrollPositionTop = 1u << 0,
  CollectionViewScrollPositionCenteredVertically = 1u << 1,
  CollectionViewScrollPositionBottom = 1u << 2,
  CollectionViewScrollPositionLeft = 1u << 3,
  CollectionViewScrollPositionCenteredHorizontally = 1u << 4,
  CollectionViewScrollPositionRight = 1u << 5,
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  // One section by default, so a source with a flat list only has to supply the item count and the
  // cells.
  [[nodiscard]] virtual int numberOfSectionsInCollectionView(CollectionView& collectionView) { return 1; }
  [[nodiscard]] virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
  [[nodiscard]] virtual CollectionViewCell::Ptr cellForItemAtIndexPath(CollectionView& collectionView,
                                                                       const IndexPath& indexPath) = 0;
  // The null default lets a source without headers or footers leave this alone.
  [[nodiscard]] virtual CollectionReusableView::Ptr viewForSupplementaryElementOfKind(CollectionView& collectionView,
                                                                                      const QString& kind,
                                                                                      const IndexPath& indexPath) {
    return nullptr;
  }
};

// Extends the scroll delegate, so one object can follow both scrolling and selection. The methods
// declared here have default bodies; an implementer overrides just the ones it needs.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  [[nodiscard]] virtual bool shouldSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
    return true;
  }
  virtual void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {}
  [[nodiscard]] virtual bool shouldDeselectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
    return true;
  }
  virtual void didDeselectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {}
  virtual void willDisplayCell(CollectionView& collectionView, const CollectionViewCell::Ptr& cell,
                               const IndexPath& indexPath) {}
  virtual void didEndDisplayingCell(CollectionView& collectionView, const CollectionViewCell::Ptr& cell,
                                    const IndexPath& indexPath) {}
};

// A scrolling set of items placed by a layout object. Only the items and supplementary views inside the
// bounds exist as views; the others wait in reuse pools by identifier.
class CollectionView : public ScrollView {
 public:
  using Ptr = std::shared_ptr<CollectionView>;
  using CellFactory = std::function<CollectionViewCell::Ptr()>;
  using SupplementaryFactory = std::function<CollectionReusableView::Ptr()>;

  CollectionView(const Rect& frame, CollectionViewLayout::Ptr layout);
  ~CollectionView() override;

  [[nodiscard]] const CollectionViewLayout::Ptr& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(CollectionViewLayout::Ptr layout);
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  // Null once the source has been destroyed, so callers must check the result. The returned
  // pointer keeps the source alive while they use it.
  [[nodiscard]] std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  // Hides the base setter of the same name: called on a CollectionView, this accepts a collection
  // delegate and not a plain scroll delegate.
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
  // Named apart from the base delegate(), which gives the scroll delegate. The flow layout casts
  // this result to its own delegate type to ask for sizes.
  [[nodiscard]] std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return delegate_.lock(); }

  void registerClass(CellFactory factory, const QString& reuseIdentifier);
  void registerClassForSupplementaryViewOfKind(SupplementaryFactory factory, const QString& kind,
                                               const QString& reuseIdentifier);
  // An unregistered identifier is a programming error: fatal in debug, an empty cell otherwise.
  [[nodiscard]] CollectionViewCell::Ptr dequeueReusableCellWithReuseIdentifier(const QString& identifier,
                                                                               const IndexPath& indexPath);
  [[nodiscard]] CollectionReusableView::Ptr dequeueReusableSupplementaryViewOfKind(const QString& kind,
                                                                                   const QString& identifier,
                                                                                   const IndexPath& indexPath);

  void reloadData();
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
  // The flow layout calls this and numberOfItemsInSection from inside prepareLayout, so neither
  // may start another prepare from there, or the two would recurse.
  [[nodiscard]] int numberOfSections();
  [[nodiscard]] int numberOfItemsInSection(int section);

  [[nodiscard]] std::vector<CollectionViewCell::Ptr> visibleCells();
  [[nodiscard]] std::vector<IndexPath> indexPathsForVisibleItems();
  [[nodiscard]] CollectionViewCell::Ptr cellForItemAtIndexPath(const IndexPath& indexPath);
  [[nodiscard]] CollectionReusableView::Ptr supplementaryViewForElementKind(const QString& kind,
                                                                            const IndexPath& indexPath);
  // An empty optional stands for no item, since a default path of section 0, row 0 is a real one.
  [[nodiscard]] std::optional<IndexPath> indexPathForItemAtPoint(const Point& point);
  [[nodiscard]] std::optional<IndexPath> indexPathForCell(const CollectionViewCell::Ptr& cell);
  [[nodiscard]] std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& indexPath);
  void scrollToItemAtIndexPath(const IndexPath& indexPath, unsigned scrollPosition, bool animated);

  [[nodiscard]] bool allowsSelection() const { return allowsSelection_; }
  // Changes the flag and nothing else: items already in selected_ stay selected when selection is
  // turned off.
  void setAllowsSelection(bool on) { allowsSelection_ = on; }
  [[nodiscard]] bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  // Turning this off does not trim the selection, so several items may stay selected until they
  // are deselected.
  void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
  // A copy taken from an ordered set: sorted by section and then row, without duplicates, and
  // unaffected by later changes to the selection.
  [[nodiscard]] std::vector<IndexPath> indexPathsForSelectedItems() const {
    return {selected_.begin(), selected_.end()};
  }
  // By code: the delegate is not asked.
  void selectItemAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, unsigned scrollPosition);
  void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated);
  // A finger's tap at a point of the bounds.
  void tapAtPoint(const Point& point);

  void layoutSubviews() override;
  // A touch that ends where it began (no drag took it) is a tap; cells pass theirs on to the view.
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;

 protected:
  // Reached from applyOffset in the base class, after the bounds have moved and before the
  // observers and the scroll delegate hear of it.
  void contentOffsetDidChange() override;

 private:
  using SupplementaryKey = std::pair<QString, IndexPath>;

  void prepareIfNeeded();
  void layoutItems();
  void enqueueCell(const CollectionViewCell::Ptr& cell, const IndexPath& indexPath);
  void enqueueSupplementary(const QString& kind, const CollectionReusableView::Ptr& view);

  // Shared ownership in this direction only. The layout points back weakly, so the two do not keep
  // each other alive.
  CollectionViewLayout::Ptr layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  std::unordered_map<QString, CellFactory> cellFactories_;
  // An ordered map, because the standard library offers no hash for a pair of strings.
  std::map<std::pair<QString, QString>, SupplementaryFactory> supplementaryFactories_;
  std::unordered_map<QString, std::vector<CollectionViewCell::Ptr>> cellPool_;
  std::map<std::pair<QString, QString>, std::vector<CollectionReusableView::Ptr>> supplementaryPool_;
  std::map<IndexPath, CollectionViewCell::Ptr> visible_;
  // The kind has to be part of the key: a section's header and footer both carry the path with row
  // 0 in that section, so the path alone would make them collide.
  std::map<SupplementaryKey, CollectionReusableView::Ptr> visibleSupplementary_;
  std::vector<int> counts_;
  bool loaded_ = false;
  bool inLayout_ = false;
  Size lastBoundsSize_;
  std::set<IndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  std::optional<Point> touchStart_;
};

}  // namespace ui
