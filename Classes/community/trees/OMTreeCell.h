#pragma once

#include "Classes/community/trees/OMBudCell.h"

// The tree's own card on the tree screen: the same thumbnails over its pictures as a bud card.
class KRTreeContentView final : public KRBudContentView {
 public:
  using KRBudContentView::KRBudContentView;
};

// Row 0 of the tree screen.
class OMTreeCell final : public OMBudCell {
 public:
  static inline const QString kTreeIdentifier = QStringLiteral("TreeCellIdentifier");
  using OMBudCell::OMBudCell;
  [[nodiscard]] static std::shared_ptr<OMTreeCell> makeTree();

 protected:
  std::shared_ptr<KRModelContentView> makeContentView() override;
};
