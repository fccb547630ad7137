#include "Classes/layout/KRDrawItemText.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Text/TextMetrics.h"

#include <algorithm>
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
  if (ctx == nullptr) return;
  if (const auto text = drawnText()) text->draw(*ctx);
}

std::optional<ui::DrawnText> KRDrawItemText::drawnText() const {
  if (text_.isEmpty()) return std::nullopt;
  const ui::Rect& box = rect();
  if (box.size.width <= 0 || box.size.height <= 0) return std::nullopt;
  // Cards give their one-line items boxes from the font sizes they were designed for, often lower than the
  // line a real font draws. What wraps past the box is left out, as the box says, but every line that starts
  // inside it is drawn whole, and a line in a lower box sits on the box's middle.
  const double lineHeight = ui::TextMetrics::current().lineHeight(font_);
  int shown = 1;
  while (lineHeight > 0 && shown * lineHeight < box.size.height) ++shown;
  ui::TextLayout::Options o;
  o.maxWidth = box.size.width;
  o.maxLines = shown;
  o.lineBreakMode = ui::LineBreakMode::WordWrap;
  o.defaultColor = color_;
  ui::TextLayout layout(text_, font_, o);
  if (layout.lines().empty()) return std::nullopt;
  const double height = layout.size().height;
  const double top = height > box.size.height && layout.lines().size() == 1
                         ? box.origin.y + (box.size.height - height) / 2
                         : box.origin.y;
  const ui::Rect placed{box.origin.x, top, box.size.width, height};
  // Only a character wider than the whole box is cut, at the box's sides, as the layout meant.
  const bool overWide = std::any_of(layout.lines().begin(), layout.lines().end(),
                                    [&](const ui::TextLayout::Line& line) { return line.width > box.size.width; });
  const double margin = std::max(lineHeight, font_.pointSize()) * 4;
  const ui::Rect clip = overWide ? ui::Rect{box.origin.x, top - margin, box.size.width, height + 2 * margin}
                                 : placed.insetBy(-margin, -margin);
  return ui::DrawnText{std::move(layout), placed, clip};
}
