#pragma once

#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewLayout.h"
#include "Platform/UI/Geometry/EdgeInsets.h"

#include <optional>
#include <vector>

namespace ui {

enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

// Per-item and per-section sizes a flow layout asks the collection view's delegate for; unset answers fall back
// to the layout's own values.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  [[nodiscard]] virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView& collectionView,
                                                                   CollectionViewLayout& layout,
                                                                   const IndexPath& indexPath) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView& collectionView,
                                                                         CollectionViewLayout& layout, int section) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                                  CollectionViewLayout& layout,
                                                                                  int section) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                                       CollectionViewLayout& layout,
                                                                                       int section) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView& collectionView,
                                                                            CollectionViewLayout& layout, int section) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView& collectionView,
                                                                            CollectionViewLayout& layout, int section) {
    return std::nullopt;
  }
};

// Items in lines across the scroll direction, lines one after another along it; a line with room to spare
// spreads its items evenly (a lone item sits in the middle). Section headers and footers span the width (or
// height when scrolling sideways); section insets may be negative. With pinned headers, a section's header
// stays at the top edge of the bounds while the section shows, pushed off by the next one.
class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  using Ptr = std::shared_ptr<CollectionViewFlowLayout>;

  [[nodiscard]] const Size& itemSize() const { return itemSize_; }
  void setItemSize(const Size& size);
  [[nodiscard]] double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing);
  [[nodiscard]] double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing);
  [[nodiscard]] const EdgeInsets& sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& insets);
  [[nodiscard]] const Size& headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(const Size& size);
  [[nodiscard]] const Size& footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(const Size& size);
  [[nodiscard]] CollectionViewScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(CollectionViewScrollDirection direction);
  [[nodiscard]] bool sectionHeadersPinToVisibleBounds() const { return pinHeaders_; }
  void setSectionHeadersPinToVisibleBounds(bool on);

  void prepareLayout() override;
  [[nodiscard]] Size collectionViewContentSize() override { return contentSize_; }
  [[nodiscard]] std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) override;
  [[nodiscard]] std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& indexPath) override;
  [[nodiscard]] std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
      const QString& kind, const IndexPath& indexPath) override;
  [[nodiscard]] bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) override;

 private:
  struct Section {
    Rect header;
    Rect footer;
    Rect body;  // header top to footer bottom
    std::vector<Rect> items;
  };
  [[nodiscard]] Rect pinnedHeader(int section) const;

  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size headerSize_;
  Size footerSize_;
  CollectionViewScrollDirection direction_ = CollectionViewScrollDirection::Vertical;
  bool pinHeaders_ = false;

  std::vector<Section> sections_;
  Size contentSize_;
};

}  // namespace ui
