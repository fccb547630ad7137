/*
 * Paints a tap area in the colour of its touch state and passes its taps to the delegate.
 */
#include "Classes/layout/KRDrawItemInteractionRect.h"

#include "Classes/layout/KRModelCellDelegate.h"
#include "Platform/UI/Drawing/DrawingContext.h"

void KRDrawItemInteractionRect::draw() const {
  auto* ctx = ui::DrawingContext::current();
  if (ctx == nullptr) return;
  // Without a highlight colour a touched area keeps its background colour.
  const std::optional<ui::Color>& fill = isHighlight() && highlightColor_ ? highlightColor_ : bgColor();
  if (!fill || fill->isInvisible()) return;
  ctx->saveGState();
  ctx->setFillColor(*fill);
  ctx->fillRect(rect());
  ctx->restoreGState();
}

bool KRDrawItemInteractionRect::sendTap(KRModelCellDelegate& delegate) {
  // The area must be owned by a shared_ptr, or shared_from_this() throws.
  return delegate.didClickedItemInteractionRect(
      std::static_pointer_cast<KRDrawItemInteractionRect>(shared_from_this()));
}
