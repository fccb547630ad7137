#include "Libraries/KRCamera/GrayscaleContrastFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

QImage GrayscaleContrastFilter::apply(const QImage& bitmap) const {
  QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
  // The luminance is a weighted sum of bytes, so the stretched value is looked up per tenth of a level.
  std::array<unsigned char, 256 * 10 + 1> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double l = double(i) / 10.0 / 255.0;
    table[i] = static_cast<unsigned char>(std::clamp(std::lround((0.5 + intensity_ * (l - 0.5)) * 255.0), 0L, 255L));
  }
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      const double l = 0.2125 * qRed(p) + 0.7154 * qGreen(p) + 0.0721 * qBlue(p);
      const unsigned char v = table[std::size_t(std::lround(l * 10.0))];
      line[x] = qRgba(v, v, v, 255);
    }
  }
  return out;
}
