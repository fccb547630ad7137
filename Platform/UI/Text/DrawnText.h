#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Text/TextStyle.h"

#include <QString>

#include <vector>

namespace ui {

class DrawingContext;

// A piece of text laid out and placed: its lines go into `rect` (TextLayout::draw) and show only inside `clip`.
// Views that draw text themselves draw these, so what they report is what they draw.
struct DrawnText {
  TextLayout layout;
  Rect rect;
  Rect clip;

  // As StringDrawing::drawInRect draws: wrapped at the rectangle's width, clipped to it.
  [[nodiscard]] static DrawnText inRect(const QString& text, const Rect& rect, const Font& font, const Color& color,
                                        LineBreakMode lineBreakMode = LineBreakMode::WordWrap,
                                        TextAlignment alignment = TextAlignment::Left);
  // The paragraph style of the first character chooses the line breaks, alignment and spacing.
  [[nodiscard]] static DrawnText inRect(const AttributedString& text, const Rect& rect);
  // One unwrapped run from a point, as StringDrawing::drawAtPoint draws it.
  [[nodiscard]] static DrawnText atPoint(const QString& text, const Point& point, const Font& font,
                                         const Color& color);

  void draw(DrawingContext& ctx) const { layout.draw(ctx, rect, clip); }
  // Where its glyphs are inked, clip aside; empty when nothing is.
  [[nodiscard]] Rect inkBounds() const { return layout.inkBounds(rect); }
  [[nodiscard]] const QString& text() const { return layout.text().string(); }
};

// A view that draws text in its drawRect rather than through labels: the texts it draws for its present state,
// in its own coordinates. The cut-text check reads them.
class DrawsText {
 public:
  virtual ~DrawsText() = default;
  [[nodiscard]] virtual std::vector<DrawnText> drawnTexts() = 0;

 protected:
  DrawsText() = default;
  DrawsText(const DrawsText&) = default;
  DrawsText& operator=(const DrawsText&) = default;
};

}  // namespace ui
