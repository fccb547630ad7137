/*
 * Draws the background, then the picture, clipped when a corner radius is set.
 */
#include "Classes/layout/KRDrawItemIcon.h"

#include "Platform/UI/Drawing/DrawingContext.h"

#include <QPainterPath>

void KRDrawItemIcon::draw() const {
  fillBackground();
  auto* ctx = ui::DrawingContext::current();
  if (ctx == nullptr || !originImage_) return;
  // The saved state confines the clip to this item; without the restore it would cut whatever is
  // drawn next.
  ctx->saveGState();
  if (cornerRadius_ > 0) {
    QPainterPath path;
    path.addRoundedRect(rect().toQt(), cornerRadius_, cornerRadius_);
    ctx->clipToQtPath(path);
  }
  drawImageWithContext();
  ctx->restoreGState();
}

void KRDrawItemIcon::drawImageWithContext() const {
  auto* ctx = ui::DrawingContext::current();
  if (ctx != nullptr && originImage_) ctx->drawImage(rect(), *originImage_);
}
