/*
 * Marks the layout stale and asks its collection view, if any, for layout.
 */
#include "Platform/UI/CollectionViewLayout.h"

#include "Platform/UI/CollectionView.h"

namespace ui {

void CollectionViewLayout::invalidateLayout() {
  valid_ = false;
  if (auto cv = collectionView()) {
    cv->setNeedsLayout();
  }
}

}  // namespace ui
