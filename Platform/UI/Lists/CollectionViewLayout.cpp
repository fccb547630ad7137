/*
 * Marks a layout stale and, if its collection view still exists, requests another layout pass.
 */
#include "Platform/UI/Lists/CollectionViewLayout.h"

#include "Platform/UI/Lists/CollectionView.h"

namespace ui {

void CollectionViewLayout::invalidateLayout() {
  valid_ = false;
  if (auto cv = collectionView()) {
    cv->setNeedsLayout();
  }
}

}  // namespace ui
