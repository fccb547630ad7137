/*
 * Derives text measures from the point size and fixed fractions, without consulting the font's
 * glyphs. Prefix widths come from one pass over the clusters with a running total.
 */
#include "Platform/UI/Text/FixedTextMetrics.h"

#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/GraphemeClusters.h"

namespace ui {

double FixedTextMetrics::advance(QStringView cluster, const Font& font) const {
  // Control characters (line breaks) take no room.
  if (cluster.isEmpty() || (cluster.size() == 1 && cluster.front().unicode() < 0x20)) {
    return 0;
  }
  return spec_.advancePerPoint * font.pointSize();
}
// The bounds must ascend, since k only moves forward. With the default spec and a 10-point font,
// "abc" with bounds 0, 2 and 3 gives 0, 10 and 15.
void FixedTextMetrics::prefixWidths(QStringView text, const std::vector<int>& bounds, const Font& font,
                                    std::vector<double>& out) const {
  out.clear();
  out.reserve(bounds.size());
  double total = 0;
  int done = 0;
  std::size_t k = 0;
  while (k < bounds.size() && bounds[k] <= 0) {
    out.push_back(0);
    ++k;
  }
  GraphemeClusters::forEach(text, [&](int start, int length) {
    if (k >= bounds.size()) return;
    total += advance(text.mid(start, length), font);
    done = start + length;
    while (k < bounds.size() && bounds[k] <= done) {
      // A bound inside a cluster has no running total, so the text cut there is measured by
      // itself.
      out.push_back(bounds[k] == done ? total : width(text.left(bounds[k]), font));
      ++k;
    }
  });
  // Bounds beyond the last cluster, including positive ones on empty text, are still unanswered
  // here; out must get one width for each bound.
  while (k < bounds.size()) {
    out.push_back(width(text.left(bounds[k]), font));
    ++k;
  }
}

double FixedTextMetrics::ascender(const Font& font) const { return spec_.ascenderPerPoint * font.pointSize(); }
double FixedTextMetrics::descender(const Font& font) const { return spec_.descenderPerPoint * font.pointSize(); }
double FixedTextMetrics::lineHeight(const Font& font) const { return spec_.lineHeightPerPoint * font.pointSize(); }

}  // namespace ui
