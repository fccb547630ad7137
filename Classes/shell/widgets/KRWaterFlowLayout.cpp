#include "Classes/shell/widgets/KRWaterFlowLayout.h"

#include "Platform/UI/Lists/CollectionView.h"

#include <algorithm>
#include <cmath>

void KRWaterFlowLayout::prepareLayout() {
  ui::CollectionViewLayout::prepareLayout();
  attributes_.clear();
  const auto view = collectionView();
  cellCount_ = view ? view->numberOfItemsInSection(0) : 0;
  contentHeight_ = layoutCells(view ? view->bounds().size.width : 0);
}

double KRWaterFlowLayout::layoutCells(double width) {
  heightForCell_.clear();
  cellIndex_.clear();
  cellPosition_.clear();
  padding_ = 0;
  const auto dataSource = layoutDataSource();
  numberOfColumns_ = dataSource ? dataSource->numberOfColumnsInFlowLayout(*this) : 0;
  // Without a column there is nowhere to put an item.
  if (numberOfColumns_ < 1) {
    cellWidth_ = 0;
    return 0;
  }
  const int columns = numberOfColumns_;
  cellWidth_ = (width - (columns - 1) * padding_) / columns;

  std::vector<double> bottoms;
  int previousColumn = 0;
  for (int i = 0; i < cellCount_; ++i) {
    const auto delegate = layoutDelegate();
    const double h = delegate ? delegate->flowLayout(*this, i) : 0;
    int column = 0;
    double top = 0;
    if (i < columns) {
      column = i;
      heightForCell_.emplace_back();
      cellIndex_.emplace_back();
      bottoms.push_back(0);
    } else {
      // Whole points decide, so a column a fraction of a point lower than the running value still wins.
      column = previousColumn;
      top = bottoms[static_cast<std::size_t>(column)];
      for (int j = 0; j < columns; ++j) {
        const double bottom = bottoms[static_cast<std::size_t>(j)];
        if (std::floor(bottom) < top) {
          column = j;
          top = bottom;
        }
      }
    }
    const auto c = static_cast<std::size_t>(column);
    const double bottom = top + h;
    bottoms[c] = bottom;
    const int x = static_cast<int>(column * (padding_ + cellWidth_));
    const ui::Rect slot(x, top, cellWidth_, h);
    attributes_.push_back(ui::CollectionViewLayoutAttributes::forCell(ui::IndexPath::indexPathForItem(i, 0),
                                                                      slot.insetBy(kItemInset, kItemInset)));
    cellIndex_[c].push_back(i);
    heightForCell_[c].push_back(bottom);
    cellPosition_.push_back({x, bottom});
    previousColumn = column;
  }
  return bottoms.empty() ? 0 : *std::max_element(bottoms.begin(), bottoms.end());
}

ui::Size KRWaterFlowLayout::collectionViewContentSize() {
  const auto view = collectionView();
  return {view ? view->bounds().size.width : 0, contentHeight_};
}

std::vector<ui::CollectionViewLayoutAttributes> KRWaterFlowLayout::layoutAttributesForElementsInRect(
    const ui::Rect& rect) {
  std::vector<ui::CollectionViewLayoutAttributes> result;
  std::copy_if(attributes_.begin(), attributes_.end(), std::back_inserter(result),
               [&rect](const ui::CollectionViewLayoutAttributes& a) { return a.frame.intersects(rect); });
  return result;
}

std::optional<ui::CollectionViewLayoutAttributes> KRWaterFlowLayout::layoutAttributesForItemAtIndexPath(
    const ui::IndexPath& indexPath) {
  if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= static_cast<int>(attributes_.size())) return std::nullopt;
  return attributes_[static_cast<std::size_t>(indexPath.row)];
}
