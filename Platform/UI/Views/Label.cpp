#include "Platform/UI/Views/Label.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>
#include <cmath>

namespace ui {

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

void Label::changed() { setNeedsDisplay(); }

void Label::setText(const QString& text) {
  // A reused cell usually gets the text it already shows: keep the drawn content instead of laying it out again.
  if (!attributed_ && text == text_) {
    return;
  }
  text_ = text;
  attributed_.reset();
  changed();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributed_ = std::move(text);
  text_ = attributed_ ? attributed_->string() : QString();
  changed();
}

void Label::setFont(const Font& font) {
  if (!changeValue(font_, font)) {
    return;
  }
  changed();
}

void Label::setTextColor(const Color& color) {
  if (!changeValue(textColor_, color)) {
    return;
  }
  changed();
}

void Label::setHighlightedTextColor(std::optional<Color> color) {
  if (!changeValue(highlightedTextColor_, std::move(color))) {
    return;
  }
  changed();
}

void Label::setHighlighted(bool highlighted) {
  if (!changeValue(highlighted_, highlighted)) {
    return;
  }
  changed();
}

void Label::setEnabled(bool enabled) {
  if (!changeValue(enabled_, enabled)) {
    return;
  }
  changed();
}

void Label::setTextAlignment(TextAlignment alignment) {
  if (!changeValue(alignment_, alignment)) {
    return;
  }
  changed();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  if (!changeValue(lineBreakMode_, mode)) {
    return;
  }
  changed();
}

void Label::setNumberOfLines(int lines) {
  if (!changeValue(numberOfLines_, std::max(0, lines))) {
    return;
  }
  changed();
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
  if (!changeValue(adjustsFontSize_, on)) {
    return;
  }
  changed();
}

void Label::setMinimumScaleFactor(double factor) {
  if (!changeValue(minimumScaleFactor_, std::clamp(factor, 0.0, 1.0))) {
    return;
  }
  changed();
}

void Label::setShadowColor(std::optional<Color> color) {
  if (!changeValue(shadowColor_, std::move(color))) {
    return;
  }
  changed();
}

void Label::setShadowOffset(const Size& offset) {
  if (!changeValue(shadowOffset_, offset)) {
    return;
  }
  changed();
}

TextLayout Label::makeLayout(double width, int lines, const Font& font) const {
  TextLayout::Options o;
  o.maxWidth = width;
  o.maxLines = lines;
  o.lineBreakMode = lineBreakMode_;
  o.alignment = alignment_;
  o.defaultFont = font;
  Color color = textColor_;
  if (highlighted_ && highlightedTextColor_) {
    color = *highlightedTextColor_;
  } else if (!enabled_) {
    color = color.withAlphaComponent(color.alpha() * 0.44);
  }
  o.defaultColor = color;
  if (attributed_) {
    o.lineSpacing = attributed_->attributesAtIndex(0).lineSpacing;
    return {*attributed_, o};
  }
  return {text_, font, o};
}

int Label::linesForHeight(double height, const Font& font) const {
  // Only lines that fit the height show (at least one), like the phone's labels.
  const double lineHeight = TextMetrics::current().lineHeight(font);
  const int fit = lineHeight > 0 ? std::max(1, int(std::floor(height / lineHeight + 1e-9))) : 1;
  return numberOfLines_ == 0 ? fit : std::min(numberOfLines_, fit);
}

Font Label::fittedFont() const {
  if (!adjustsFontSize_ || numberOfLines_ != 1 || attributed_) {
    return font_;
  }
  const double width = bounds().size.width;
  const double natural = makeLayout(0, 1, font_).size().width;
  if (natural <= width || natural <= 0) {
    return font_;
  }
  const double factor = std::max(minimumScaleFactor_, width / natural);
  return font_.fontWithSize(font_.pointSize() * factor);
}

Size Label::sizeThatFits(const Size& size) const {
  double width = 0;
  if (numberOfLines_ != 1) {
    width = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : size.width;
  }
  const Size s = makeLayout(width > 0 ? width : 0, numberOfLines_, font_).size();
  return {std::ceil(s.width), std::ceil(s.height)};
}

Rect Label::textRectForBounds(const Rect& b, int numberOfLines) const {
  const Size s = makeLayout(b.size.width, numberOfLines, fittedFont()).size();
  return {b.origin.x, b.origin.y, b.size.width, std::min(s.height, b.size.height)};
}

TextLayout Label::currentLayout() const {
  const Font font = fittedFont();
  const Rect& b = bounds();
  return makeLayout(b.size.width, linesForHeight(b.size.height, font), font);
}

Rect Label::drawnTextRect(const TextLayout& layout) const {
  const Rect& b = bounds();
  const double h = std::min(layout.size().height, b.size.height);
  return {b.origin.x, b.origin.y + (b.size.height - h) / 2, b.size.width, h};
}

Rect Label::textInkBounds() const {
  if (text_.isEmpty()) {
    return {};
  }
  const TextLayout layout = currentLayout();
  const Rect rect = drawnTextRect(layout);
  return layout.inkBounds(
      {rect.origin.x, rect.origin.y, rect.size.width, std::max(rect.size.height, layout.size().height)});
}

void Label::drawRect(const Rect&) {
  drawing_ = currentLayout();
  drawTextInRect(drawnTextRect(*drawing_));
  drawing_.reset();
}

void Label::drawTextInRect(const Rect& rect) {
  DrawingContext* ctx = DrawingContext::current();
  if (ctx == nullptr || text_.isEmpty()) {
    return;
  }
  const Font font = fittedFont();
  const TextLayout layout = drawing_ && drawing_->options().maxWidth == rect.size.width
                                ? *drawing_
                                : makeLayout(rect.size.width, linesForHeight(bounds().size.height, font), font);
  const Rect area{rect.origin.x, rect.origin.y, rect.size.width, std::max(rect.size.height, layout.size().height)};
  if (shadowColor_ && !shadowColor_->isInvisible()) {
    TextLayout::Options o = layout.options();
    o.defaultColor = *shadowColor_;
    AttributedString shadowText = layout.text();
    for (const auto& run : layout.text().runs()) {
      TextAttributes a = run.attributes;
      a.foregroundColor = *shadowColor_;
      shadowText.setAttributes(a, run.start, run.length);
    }
    TextLayout(shadowText, o).draw(*ctx, area.offsetBy(shadowOffset_.width, shadowOffset_.height));
  }
  layout.draw(*ctx, area);
}

}  // namespace ui
