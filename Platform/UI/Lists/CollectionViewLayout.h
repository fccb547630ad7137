#pragma once

#include "Platform/UI/Lists/CollectionViewLayoutAttributes.h"
#include "Platform/UI/Geometry/Size.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class CollectionView;

// Places the items and supplementary views of a collection view. The view calls prepareLayout after each
// invalidation, then asks for the content size and for the attributes in the rectangle it shows; a layout
// whose answer depends on the visible bounds (pinned headers) asks to be invalidated on bounds changes.
class CollectionViewLayout {
 public:
  using Ptr = std::shared_ptr<CollectionViewLayout>;

  virtual ~CollectionViewLayout() = default;

  [[nodiscard]] std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }
  virtual void prepareLayout() {}
  [[nodiscard]] virtual Size collectionViewContentSize() = 0;
  [[nodiscard]] virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) = 0;
  [[nodiscard]] virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& indexPath) = 0;
  [[nodiscard]] virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
      const QString& kind, const IndexPath& indexPath) {
    return std::nullopt;
  }
  [[nodiscard]] virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) { return false; }
  // The next layout pass of the collection view prepares again.
  void invalidateLayout();
  [[nodiscard]] bool isValid() const { return valid_; }

 private:
  friend class CollectionView;
  std::weak_ptr<CollectionView> collectionView_;
  bool valid_ = false;
};

}  // namespace ui
