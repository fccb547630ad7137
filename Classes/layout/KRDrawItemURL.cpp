#include "Classes/layout/KRDrawItemURL.h"

KRDrawItemURL::KRDrawItemURL() { setHandleTouch(true); }

KRDrawItemURL::KRDrawItemURL(const QString& text, const ui::Rect& rect, const ui::Font& font, const ui::Color& color)
    : KRDrawItemText(text, rect, font, color) {
  setHandleTouch(true);
}
