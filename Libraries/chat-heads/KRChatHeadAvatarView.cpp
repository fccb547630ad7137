#include "Libraries/chat-heads/KRChatHeadAvatarView.h"

#include "Platform/UI/Drawing/DrawingContext.h"

void KRChatHeadAvatarView::drawRect(const ui::Rect&) {
  auto* ctx = ui::DrawingContext::current();
  if (!ctx || !image_) return;
  ctx->saveGState();
  ctx->addEllipseInRect(bounds());
  ctx->clip();
  ctx->drawImage(bounds(), *image_);
  ctx->restoreGState();
}
