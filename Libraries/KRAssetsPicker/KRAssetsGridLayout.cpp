/*
 * Works out the left edges of a full line once per layout pass and moves the cells the flow layout
 * returns onto them. prepareLayout fills the shared column list; both attribute queries then read
 * it through keepToColumns, so a cell lands in the same place whichever query asks. While the list
 * is empty, the flow layout's frames pass through unchanged.
 */
#include "Libraries/KRAssetsPicker/KRAssetsGridLayout.h"

#include "Platform/UI/Lists/CollectionView.h"

#include <algorithm>
#include <cmath>

void KRAssetsGridLayout::prepareLayout() {
  ui::CollectionViewFlowLayout::prepareLayout();
  columns_.clear();
  const auto grid = collectionView();
  if (!grid || scrollDirection() != ui::CollectionViewScrollDirection::Vertical) return;
  const ui::EdgeInsets inset = sectionInset();
  const double room = grid->bounds().width() - inset.left - inset.right;
  const double side = itemSize().width;
  const double spacing = minimumInteritemSpacing();
  if (side <= 0 || room < side) return;
  // A line of n items needs n * side + (n - 1) * spacing, hence the spacing added on both sides of
  // the division. Room 320, side 75 and spacing 4 give 324 / 79 = 4.1, so 4 columns with a gap of
  // 20 / 3. The 1e-9 keeps an exact fit from rounding down to one column less.
  const int count = std::max(1, static_cast<int>(std::floor((room + spacing) / (side + spacing) + 1e-9)));
  // Spread as the flow layout spreads a full line.
  const double gap = count > 1 ? (room - count * side) / (count - 1) : 0;
  for (int i = 0; i < count; ++i) {
    columns_.push_back(count > 1 ? inset.left + i * (side + gap) : inset.left + (room - side) / 2);
  }
}

void KRAssetsGridLayout::keepToColumns(ui::CollectionViewLayoutAttributes& attributes) const {
  if (!attributes.isCell() || columns_.empty()) return;
  // With four columns, item 5 takes column 1.
  attributes.frame.origin.x = columns_[static_cast<std::size_t>(attributes.indexPath.item()) % columns_.size()];
}

std::vector<ui::CollectionViewLayoutAttributes> KRAssetsGridLayout::layoutAttributesForElementsInRect(
    const ui::Rect& rect) {
  // Cells move only sideways and within the width: those on the rectangle's lines are all asked for, and kept
  // where their moved frames meet it.
  const double width = collectionView() ? collectionView()->bounds().width() : 0;
  const ui::Rect lines(rect.minX() - width, rect.minY(), rect.width() + 2 * width, rect.height());
  std::vector<ui::CollectionViewLayoutAttributes> shown;
  for (auto& a : ui::CollectionViewFlowLayout::layoutAttributesForElementsInRect(lines)) {
    keepToColumns(a);
    if (a.frame.intersects(rect)) shown.push_back(std::move(a));
  }
  return shown;
}

std::optional<ui::CollectionViewLayoutAttributes> KRAssetsGridLayout::layoutAttributesForItemAtIndexPath(
    const ui::IndexPath& indexPath) {
  auto a = ui::CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
  if (a) keepToColumns(*a);
  return a;
}
