/*
 * Copies frame, alpha and hidden state from a layout's attributes onto the view.
 */
#include "Platform/UI/Lists/CollectionReusableView.h"

namespace ui {

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) {
  setFrame(attributes.frame);
  setAlpha(attributes.alpha);
  setHidden(attributes.hidden);
}

}  // namespace ui
