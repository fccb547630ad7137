#include "Classes/layout/KRDrawItemInteractionRect.h"

#include "Platform/UI/Drawing/DrawingContext.h"

void KRDrawItemInteractionRect::draw() const {
  auto* ctx = ui::DrawingContext::current();
  if (ctx == nullptr) return;
  const std::optional<ui::Color>& fill = isHighlight_ && highlightColor_ ? highlightColor_ : bgColor();
  if (!fill || fill->isInvisible()) return;
  ctx->saveGState();
  ctx->setFillColor(*fill);
  ctx->fillRect(rect());
  ctx->restoreGState();
}
