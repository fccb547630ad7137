#include "Libraries/KRCamera/KRCameraGridView.h"

#include "Platform/UI/Drawing/DrawingContext.h"

KRCameraGridView::KRCameraGridView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
  setOpaque(false);
}

void KRCameraGridView::setLineWidth(double width) {
  lineWidth_ = width;
  setNeedsDisplay();
}

void KRCameraGridView::setNumberOfColumns(unsigned columns) {
  columns_ = columns;
  setNeedsDisplay();
}

void KRCameraGridView::setNumberOfRows(unsigned rows) {
  rows_ = rows;
  setNeedsDisplay();
}

void KRCameraGridView::drawRect(const ui::Rect&) {
  ui::DrawingContext* ctx = ui::DrawingContext::current();
  if (ctx == nullptr) return;
  const ui::Size size = frame().size;
  ctx->setLineWidth(lineWidth_);
  ctx->setStrokeColor(ui::Color::white());
  for (unsigned i = 1; i <= columns_; ++i) {
    const double x = size.width / (columns_ + 1) * i;
    ctx->beginPath();
    ctx->moveToPoint(x, 0);
    ctx->addLineToPoint(x, size.height);
    ctx->strokePath();
  }
  for (unsigned i = 1; i <= rows_; ++i) {
    const double y = size.height / (rows_ + 1) * i;
    ctx->beginPath();
    ctx->moveToPoint(0, y);
    ctx->addLineToPoint(size.width, y);
    ctx->strokePath();
  }
}
