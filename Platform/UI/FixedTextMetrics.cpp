/*
 * Measures text by fixed ratios in spec_ multiplied by the font's point size, so glyph shapes and
 * the font's name play no part.
 */
#include "Platform/UI/FixedTextMetrics.h"

#include "Platform/UI/Font.h"

namespace ui {

double FixedTextMetrics::advance(QStringView cluster, const Font& font) const {
  // Control characters (line breaks) take no room.
  if (cluster.isEmpty() || (cluster.size() == 1 && cluster.front().unicode() < 0x20)) {
    return 0;
  }
  // With advancePerPoint 0.5 at 20 points, a narrow and a wide letter both advance 10.
  return spec_.advancePerPoint * font.pointSize();
}
double FixedTextMetrics::ascender(const Font& font) const { return spec_.ascenderPerPoint * font.pointSize(); }
double FixedTextMetrics::descender(const Font& font) const { return spec_.descenderPerPoint * font.pointSize(); }
double FixedTextMetrics::lineHeight(const Font& font) const { return spec_.lineHeightPerPoint * font.pointSize(); }

}  // namespace ui
