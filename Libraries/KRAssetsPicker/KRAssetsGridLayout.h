#pragma once

#include "Platform/UI/Lists/CollectionViewFlowLayout.h"

#include <vector>

// The asset grid's flow layout (items of one size, scrolling down): a full line spreads its items over the
// width as any flow layout does, and a short line keeps to the same columns instead of spreading (or centring
// a lone item), so the grid stays a grid however many pictures there are.
class KRAssetsGridLayout final : public ui::CollectionViewFlowLayout {
 public:
  using Ptr = std::shared_ptr<KRAssetsGridLayout>;

  void prepareLayout() override;
  [[nodiscard]] std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const ui::Rect& rect) override;
  [[nodiscard]] std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const ui::IndexPath& indexPath) override;

 private:
  void keepToColumns(ui::CollectionViewLayoutAttributes& attributes) const;

  // The left edges of a full line's items.
  std::vector<double> columns_;
};
