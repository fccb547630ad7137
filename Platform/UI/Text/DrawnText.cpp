/*
 * Turns the arguments of a drawing call into layout options and pairs the finished layout with its
 * rectangle, which all three factories also use as the clip.
 */
#include "Platform/UI/Text/DrawnText.h"

#include <cmath>

namespace ui {

DrawnText DrawnText::inRect(const QString& text, const Rect& rect, const Font& font, const Color& color,
                            LineBreakMode lineBreakMode, TextAlignment alignment) {
  TextLayout::Options o;
  o.maxWidth = rect.width();
  o.lineBreakMode = lineBreakMode;
  o.alignment = alignment;
  o.defaultColor = color;
  return {TextLayout(text, font, o), rect, rect};
}

DrawnText DrawnText::inRect(const AttributedString& text, const Rect& rect) {
  TextLayout::Options o;
  o.maxWidth = rect.width();
  // Empty text yields default attributes here, so the layout options keep their own line break and
  // alignment.
  const auto& first = text.attributesAtIndex(0);
  if (first.lineBreakMode) {
    o.lineBreakMode = *first.lineBreakMode;
  }
  if (first.alignment) {
    o.alignment = *first.alignment;
  }
  o.lineSpacing = first.lineSpacing;
  return {TextLayout(text, o), rect, rect};
}

DrawnText DrawnText::atPoint(const QString& text, const Point& point, const Font& font, const Color& color) {
  TextLayout::Options o;
  o.defaultColor = color;
  TextLayout layout(text, font, o);
  // Rounding up and adding a point leaves room at the clip's edges: a layout of 20.3 by 10 gets a
  // rectangle of 22 by 11.
  const Rect rect{point, {std::ceil(layout.size().width) + 1, std::ceil(layout.size().height) + 1}};
  return {std::move(layout), rect, rect};
}

}  // namespace ui
