/*
 * Builds colours from components, bytes, grey levels, hex numbers, text or a pattern image, and
 * converts them for Qt. The constructor and withAlphaComponent clamp to the range 0 to 1, so a
 * factory can pass values on unchecked. toQColor reads only the components, while brush uses the
 * pattern image if there is one.
 */
#include "Platform/UI/Drawing/Color.h"

#include "Platform/UI/Drawing/Image.h"

#include <algorithm>

namespace ui {

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

Color::Color(double red, double green, double blue, double alpha)
    : r_(clamp01(red)), g_(clamp01(green)), b_(clamp01(blue)), a_(clamp01(alpha)) {}

Color Color::fromRGBA255(int red, int green, int blue, double alpha) {
  return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

Color Color::colorWithWhite(double white, double alpha) { return {white, white, white, alpha}; }

Color Color::fromHex(unsigned int rgb, double alpha) {
  // 0xFF8000 splits into 255, 128 and 0. Bits above the lowest 24 are masked off, so alpha has to
  // come through its own parameter.
  return fromRGBA255(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                     static_cast<int>(rgb & 0xFF), alpha);
}

std::optional<Color> Color::fromHexString(const QString& text) {
  QString digits = text.trimmed();
  if (digits.startsWith(QLatin1Char('#'))) {
    digits.remove(0, 1);
  }
  // The length is checked after the "#" is gone, and it decides how the number is read below.
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) {
    return std::nullopt;
  }
  bool ok = false;
  const unsigned int value = digits.toUInt(&ok, 16);
  if (!ok) {
    return std::nullopt;
  }
  if (digits.size() == 3) {
    // Multiplying by 17 doubles a hex digit, as 0xF * 17 is 255: "F80" gives 255, 136 and 0.
    const auto nibble = [&](int shift) { return static_cast<int>((value >> shift) & 0xF) * 17; };
    return fromRGBA255(nibble(8), nibble(4), nibble(0));
  }
  if (digits.size() == 8) {
    // The last byte is the alpha: "FF000080" is red with alpha 128 / 255, about 0.5.
    return fromHex(value >> 8, (value & 0xFF) / 255.0);
  }
  return fromHex(value);
}

Color Color::colorWithPatternImage(std::shared_ptr<const Image> image) {
  // Opaque white stands behind the pattern, so code that reads only the components gets white.
  Color c(1, 1, 1, 1);
  c.pattern_ = std::move(image);
  return c;
}

Color Color::black() { return {0, 0, 0, 1}; }
Color Color::white() { return {1, 1, 1, 1}; }
Color Color::clear() { return {0, 0, 0, 0}; }
Color Color::gray() { return {0.5, 0.5, 0.5, 1}; }
Color Color::lightGray() { return {2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1}; }
Color Color::darkGray() { return {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1}; }
Color Color::red() { return {1, 0, 0, 1}; }
Color Color::green() { return {0, 1, 0, 1}; }
Color Color::blue() { return {0, 0, 1, 1}; }
Color Color::cyan() { return {0, 1, 1, 1}; }
Color Color::yellow() { return {1, 1, 0, 1}; }
Color Color::magenta() { return {1, 0, 1, 1}; }
Color Color::orange() { return {1, 0.5, 0, 1}; }
Color Color::purple() { return {0.5, 0, 0.5, 1}; }
Color Color::brown() { return {0.6, 0.4, 0.2, 1}; }
Color Color::darkText() { return {0, 0, 0, 1}; }

Color Color::withAlphaComponent(double alpha) const {
  // Copying the whole colour keeps its pattern image along with the components.
  Color c = *this;
  c.a_ = clamp01(alpha);
  return c;
}

QColor Color::toQColor() const { return QColor::fromRgbF(float(r_), float(g_), float(b_), float(a_)); }

QBrush Color::brush() const {
  // A pattern whose bitmap is null falls back to the plain colour.
  if (pattern_ == nullptr || pattern_->uprightBitmap().isNull()) {
    return {toQColor()};
  }
  QBrush brush(pattern_->uprightBitmap());
  // The tile is drawn at the image's point size, whatever its pixel density.
  const double s = 1.0 / pattern_->scale();
  // A tile 40 pixels wide at scale 2 is shrunk by 0.5 and repeats every 20 points.
  brush.setTransform(QTransform::fromScale(s, s));
  return brush;
}

}  // namespace ui
