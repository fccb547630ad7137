#include "Libraries/KRWheelDatePicker/PickerBackgroundView.h"

#include "Platform/UI/Drawing/DrawingContext.h"

PickerBackgroundView::PickerBackgroundView(const ui::Rect& frame) : ui::View(frame) {}

void PickerBackgroundView::setSeparatorLineColor(const ui::Color& color) {
  separatorLineColor_ = color;
  setNeedsDisplay();
}

void PickerBackgroundView::drawRect(const ui::Rect& rect) {
  ui::DrawingContext* ctx = ui::DrawingContext::current();
  if (!ctx) {
    return;
  }
  ctx->setFillColor(ui::Color::clear());
  ctx->fillRect(rect);
  const double w = bounds().width();
  const double h = bounds().height();
  ctx->setStrokeColor(separatorLineColor_);
  ctx->setLineWidth(0.5);
  ctx->setLineCap(ui::LineCap::Square);
  // Half-point shifts keep the thin lines on pixel centres.
  ctx->beginPath();
  for (double y : {h * 2 / 5, h * 3 / 5}) {
    ctx->moveToPoint(10 + 0.5, y + 0.5);
    ctx->addLineToPoint(w - 20 + 0.5, y + 0.5);
  }
  ctx->strokePath();
}
