#pragma once

#include "Classes/layout/KRDrawItem.h"
#include "Platform/UI/Text/Font.h"

// A run of text on one line of a card.
class KRDrawItemText : public KRDrawItem {
 public:
  KRDrawItemText() = default;
  KRDrawItemText(QString text, const ui::Rect& rect, const ui::Font& font, const ui::Color& color);

  [[nodiscard]] const QString& text() const { return text_; }
  void setText(const QString& text) { text_ = text; }
  [[nodiscard]] const ui::Font& font() const { return font_; }
  void setFont(const ui::Font& font) { font_ = font; }
  [[nodiscard]] const ui::Color& color() const { return color_; }
  void setColor(const ui::Color& color) { color_ = color; }

  // One line of the text in its font; zero without text.
  [[nodiscard]] ui::Size textSize() const;

  void draw() const override;
  [[nodiscard]] std::optional<ui::DrawnText> drawnText() const override;

 private:
  QString text_;
  ui::Font font_;
  ui::Color color_;
};
