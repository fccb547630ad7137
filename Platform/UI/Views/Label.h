#pragma once

#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Text/TextStyle.h"
#include "Platform/UI/Views/View.h"

#include <optional>

namespace ui {

// Read-only text: plain (font, colour, alignment) or attributed, on a number of lines (0: as many as the
// height holds) with a line-break mode; optionally shrunk to fit one line, with a shadow. Text sits centred
// vertically in the bounds. Labels take no touches unless told to.
class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);

  [[nodiscard]] const QString& text() const { return text_; }
  void setText(const QString& text);
  // Set: drawn instead of the plain text, the label's font and colour filling unset attributes.
  [[nodiscard]] const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(std::optional<AttributedString> text);

  [[nodiscard]] const Font& font() const { return font_; }
  void setFont(const Font& font);
  [[nodiscard]] const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  [[nodiscard]] const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> color);
  [[nodiscard]] bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  [[nodiscard]] bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  [[nodiscard]] TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  [[nodiscard]] LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  [[nodiscard]] int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  [[nodiscard]] bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool on);
  [[nodiscard]] double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor);
  [[nodiscard]] double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width) { preferredMaxLayoutWidth_ = width; }
  [[nodiscard]] const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  [[nodiscard]] const Size& shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(const Size& offset);

  // Single-line labels measure unwrapped; others wrap at the given width (or preferredMaxLayoutWidth).
  [[nodiscard]] Size sizeThatFits(const Size& size) const override;
  void drawRect(const Rect& rect) override;

  // Where the text goes for a line limit (0: no limit), before vertical centring.
  [[nodiscard]] virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
  virtual void drawTextInRect(const Rect& rect);

  // The font used after shrinking to fit the current width.
  [[nodiscard]] Font fittedFont() const;
  // The layout drawn for the current bounds.
  [[nodiscard]] TextLayout currentLayout() const;
  // Where drawRect puts the text's glyphs, in the bounds' coordinates; empty when nothing is inked.
  [[nodiscard]] Rect textInkBounds() const;

 private:
  [[nodiscard]] TextLayout makeLayout(double width, int lines, const Font& font) const;
  [[nodiscard]] int linesForHeight(double height, const Font& font) const;
  // The rectangle drawRect hands to drawTextInRect for a layout: centred in the bounds, from their top when
  // the layout is taller.
  [[nodiscard]] Rect drawnTextRect(const TextLayout& layout) const;
  void changed();

  QString text_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Left;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
  int numberOfLines_ = 1;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  double preferredMaxLayoutWidth_ = 0;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
  // The layout drawRect made, handed to drawTextInRect.
  std::optional<TextLayout> drawing_;
};

}  // namespace ui
