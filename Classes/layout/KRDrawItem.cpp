/*
 * Keeps an item's rectangle and paints its background, the base that draw() overrides build on.
 */
#include "Classes/layout/KRDrawItem.h"

#include "Platform/UI/Drawing/DrawingContext.h"

void KRDrawItem::setRect(const ui::Rect& rect) {
  ui::Rect r = rect;
  // A width of 0.2 becomes 0.5, but 0 stays 0, so an empty item stays empty.
  if (r.size.width > 0 && r.size.width < 0.5) r.size.width = 0.5;
  if (r.size.height > 0 && r.size.height < 0.5) r.size.height = 0.5;
  rect_ = r;
}

void KRDrawItem::fillBackground() const {
  if (!bgColor_) return;
  auto* ctx = ui::DrawingContext::current();
  if (ctx == nullptr || bgColor_->isInvisible()) return;
  ctx->saveGState();
  ctx->setFillColor(*bgColor_);
  ctx->fillRect(rect_);
  ctx->restoreGState();
}

void KRDrawItem::draw() const { fillBackground(); }
