#pragma once

#include "Platform/UI/Lists/CollectionViewLayout.h"

#include <memory>
#include <optional>
#include <vector>

class KRWaterFlowLayout;

// The layout's spelling is the one the screens adopt; it is kept as is.
class KRCollecitonViewDelegateWaterFlowLayout {
 public:
  virtual ~KRCollecitonViewDelegateWaterFlowLayout() = default;
  [[nodiscard]] virtual double flowLayout(KRWaterFlowLayout& layout, int index) = 0;
};

class KRCollectionViewDataSourceWaterFlowLayout {
 public:
  virtual ~KRCollectionViewDataSourceWaterFlowLayout() = default;
  [[nodiscard]] virtual int numberOfColumnsInFlowLayout(KRWaterFlowLayout& layout) = 0;
};

// Columns of items with their own heights, filled in item order: each item after the first row goes under
// the column the scan finds lowest, comparing whole points. Every item's frame is its slot inset by 5 points.
// Rebuilt on every layout pass, never on a bounds change.
class KRWaterFlowLayout final : public ui::CollectionViewLayout {
 public:
  using Ptr = std::shared_ptr<KRWaterFlowLayout>;

  struct CellPosition {
    int x = 0;       // the left edge of the item's column
    double y = 0;    // the item's bottom
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
  };

  static constexpr double kItemInset = 5;

  [[nodiscard]] std::shared_ptr<KRCollecitonViewDelegateWaterFlowLayout> layoutDelegate() const {
    return layoutDelegate_.lock();
  }
  void setLayoutDelegate(std::weak_ptr<KRCollecitonViewDelegateWaterFlowLayout> delegate) {
    layoutDelegate_ = std::move(delegate);
  }
  [[nodiscard]] std::shared_ptr<KRCollectionViewDataSourceWaterFlowLayout> layoutDataSource() const {
    return layoutDataSource_.lock();
  }
  void setLayoutDataSource(std::weak_ptr<KRCollectionViewDataSourceWaterFlowLayout> dataSource) {
    layoutDataSource_ = std::move(dataSource);
  }

  [[nodiscard]] int numberOfColumns() const { return numberOfColumns_; }
  [[nodiscard]] double cellWidth() const { return cellWidth_; }
  [[nodiscard]] double padding() const { return padding_; }
  [[nodiscard]] double contentHeight() const { return contentHeight_; }
  [[nodiscard]] int cellCount() const { return cellCount_; }
  // Per column, the running bottom after each item placed in it.
  [[nodiscard]] const std::vector<std::vector<double>>& heightForCell() const { return heightForCell_; }
  // Per column, its items' indexes.
  [[nodiscard]] const std::vector<std::vector<int>>& cellIndex() const { return cellIndex_; }
  [[nodiscard]] const std::vector<CellPosition>& cellPosition() const { return cellPosition_; }
  [[nodiscard]] const std::vector<ui::CollectionViewLayoutAttributes>& attributes() const { return attributes_; }

  void prepareLayout() override;
  [[nodiscard]] ui::Size collectionViewContentSize() override;
  [[nodiscard]] std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const ui::Rect& rect) override;
  [[nodiscard]] std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const ui::IndexPath& indexPath) override;
  [[nodiscard]] bool shouldInvalidateLayoutForBoundsChange(const ui::Rect&) override { return false; }

 private:
  [[nodiscard]] double layoutCells(double width);

  std::weak_ptr<KRCollecitonViewDelegateWaterFlowLayout> layoutDelegate_;
  std::weak_ptr<KRCollectionViewDataSourceWaterFlowLayout> layoutDataSource_;
  int numberOfColumns_ = 0;
  double cellWidth_ = 0;
  double padding_ = 0;
  double contentHeight_ = 0;
  int cellCount_ = 0;
  std::vector<std::vector<double>> heightForCell_;
  std::vector<std::vector<int>> cellIndex_;
  std::vector<CellPosition> cellPosition_;
  std::vector<ui::CollectionViewLayoutAttributes> attributes_;
};
