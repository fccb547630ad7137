/*
 * Strokes one dashed line across the full width of the view, near its bottom edge.
 */
#include "Classes/shell/widgets/KRDashLineView.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Drawing/DrawingContext.h"

KRDashLineView::KRDashLineView(const ui::Rect& frame) : ui::View(frame) { setBackgroundColor(ui::Color::clear()); }

void KRDashLineView::drawRect(const ui::Rect& /*rect*/) {
  ui::DrawingContext* ctx = ui::DrawingContext::current();
  if (!ctx) {
    return;
  }
  const double w = bounds().width();
  // In a view 10 points high the line runs at y = 9 and covers 8.75 to 9.25, so the bounds don't
  // clip it.
  const double y = bounds().height() - 1;
  ctx->setLineWidth(0.5);
  ctx->setStrokeColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kFeedTextFlagColor")).value_or(ui::Color::black()));
  ctx->setLineDash(0, {3, 2});
  ctx->beginPath();
  ctx->moveToPoint(0, y);
  ctx->addLineToPoint(w, y);
  ctx->strokePath();
}
