#include "Classes/shell/helpers/UIColor+Helper.h"

#include <QByteArray>

#include <cstdio>

namespace UIColor_Helper {

ui::Color colorWithNumber(unsigned int number) { return ui::Color::fromHex(number & 0xFFFFFFu, 1.0); }

std::optional<ui::Color> colorWithHex(const QString& text) {
  if (text.size() != 6) {
    return std::nullopt;
  }
  // Non-Latin-1 characters become '?', which ends the number as any other non-digit would.
  const QByteArray bytes = text.toLatin1();
  unsigned int value = 0;
  if (std::sscanf(bytes.constData(), "%x", &value) != 1) {
    value = 0;
  }
  return colorWithNumber(value);
}

ui::Color colorWithAlpha(const ui::Color& color, double alpha) {
  return ui::Color(color.redComponent(), color.greenComponent(), color.blueComponent(), alpha);
}

}  // namespace UIColor_Helper
