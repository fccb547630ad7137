/*
 * Paints the mask from the view's height and the clip height, leaving the window itself unpainted
 * so the picture below shows through.
 */
#include "Libraries/KRCamera/KRImageClipMaskView.h"

#include "Platform/UI/Drawing/DrawingContext.h"

KRImageClipMaskView::KRImageClipMaskView(const ui::Rect& frame, double clipHeight, double bandAlpha)
    : ui::View(frame), clipHeight_(clipHeight), bandAlpha_(bandAlpha) {
  setBackgroundColor(ui::Color::clear());
  setOpaque(false);
  setUserInteractionEnabled(false);
}

void KRImageClipMaskView::drawRect(const ui::Rect&) {
  auto* ctx = ui::DrawingContext::current();
  if (!ctx) return;
  const double height = bounds().height();
  // Height 480 with a clip height of 320 gives bands of 80: they fill 0-80 and 400-480, and the
  // frame starts at y 80.
  const double band = (height - clipHeight_) / 2;
  ctx->setFillColor(ui::Color::colorWithWhite(0, bandAlpha_));
  ctx->fillRect({0, 0, 320, band});
  ctx->fillRect({0, height - band, 320, band});
  ctx->setShouldAntialias(false);
  ctx->setLineWidth(0.5);
  ctx->setLineJoin(ui::LineJoin::Bevel);
  ctx->setStrokeColor(ui::Color::colorWithWhite(0.8, 1));
  ctx->strokeRect({0, band, 319, clipHeight_});
}
