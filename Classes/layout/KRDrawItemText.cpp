#include "Classes/layout/KRDrawItemText.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/StringDrawing.h"

#include <utility>

KRDrawItemText::KRDrawItemText(QString text, const ui::Rect& rect, const ui::Font& font, const ui::Color& color)
    : text_(std::move(text)), font_(font), color_(color) {
  setRect(rect);
}

ui::Size KRDrawItemText::textSize() const {
  if (text_.isEmpty()) return {0, 0};
  return ui::StringDrawing::sizeWithFont(text_, font_);
}

void KRDrawItemText::draw() const {
  fillBackground();
  auto* ctx = ui::DrawingContext::current();
  if (ctx == nullptr || text_.isEmpty()) return;
  // What does not fit the item's rectangle is not shown.
  ctx->saveGState();
  ctx->clipToRect(rect());
  ui::StringDrawing::drawInRect(text_, rect(), font_, color_, ui::LineBreakMode::WordWrap);
  ctx->restoreGState();
}
