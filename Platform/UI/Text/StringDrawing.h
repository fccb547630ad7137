#pragma once

#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Text/TextStyle.h"

#include <QString>

namespace ui {

// Measuring and drawing strings the way screens do: one line, or wrapped at a width from the line-fragment
// origin; drawing goes into the current drawing context. Everything goes through TextLayout.
class StringDrawing final {
 public:
  enum Options : unsigned { UsesLineFragmentOrigin = 1u << 0, UsesFontLeading = 1u << 1 };

  // Explicit line breaks still start new lines.
  [[nodiscard]] static Size sizeWithFont(const QString& text, const Font& font);
  // Wrapped at the width; only whole lines that fit a positive height count.
  [[nodiscard]] static Size sizeWithFont(const QString& text, const Font& font, const Size& constrainedToSize,
                                         LineBreakMode lineBreakMode = LineBreakMode::WordWrap);
  // Without UsesLineFragmentOrigin the text is measured on one line.
  [[nodiscard]] static Rect boundingRect(const AttributedString& text, const Size& size, unsigned options);
  [[nodiscard]] static Rect boundingRect(const QString& text, const Size& size, unsigned options,
                                         const TextAttributes& attributes);

  static void drawAtPoint(const QString& text, const Point& point, const Font& font, const Color& color);
  static void drawInRect(const QString& text, const Rect& rect, const Font& font, const Color& color,
                         LineBreakMode lineBreakMode = LineBreakMode::WordWrap,
                         TextAlignment alignment = TextAlignment::Left);
  static void drawInRect(const AttributedString& text, const Rect& rect);
};

}  // namespace ui
