/*
 * Divides UTF-16 text into grapheme clusters and finds where its lines may break. Text that
 * isSimple accepts has one cluster per unit, so forEach and boundaries skip the full segmentation
 * for it.
 */
#include "Platform/UI/Text/GraphemeClusters.h"

#include "Platform/Foundation/StringUtils.h"

#include <QTextBoundaryFinder>

namespace ui {

bool GraphemeClusters::isSimple(QStringView text) {
  // Each of these units has the cluster-break class Other, Control or LF, between which the rules always break.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // CR is refused because CR and LF together form one cluster. Surrogates lie outside these
    // ranges, so text with surrogate pairs takes the full path.
    if (u == u'\r' ||
        !(u < 0x300 || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x3029) || (u >= 0xFF01 && u <= 0xFF5E))) {
      return false;
    }
  }
  return true;
}

void GraphemeClusters::forEach(QStringView text, const std::function<void(int, int)>& fn) {
  if (text.isEmpty()) {
    return;
  }
  if (isSimple(text)) {
    for (int i = 0; i < int(text.size()); ++i) {
      fn(i, 1);
    }
    return;
  }
  for (const fnd::Range& r : fnd::StringUtils::graphemeClusters(text.toString())) {
    fn(int(r.location), int(r.length));
  }
}

// The result starts with 0 and ends with the text's length: "e", U+0301, "x" gives 0, 2, 3, and
// empty text gives just 0.
std::vector<int> GraphemeClusters::boundaries(QStringView text) {
  if (isSimple(text)) {
    std::vector<int> out(std::size_t(text.size()) + 1);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = int(i);
    }
    return out;
  }
  std::vector<int> out{0};
  out.reserve(std::size_t(text.size()) + 1);
  forEach(text, [&](int start, int length) { out.push_back(start + length); });
  return out;
}

std::vector<int> GraphemeClusters::lineBreakOpportunities(QStringView text) {
  std::vector<int> out;
  if (text.isEmpty()) {
    return out;
  }
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.data(), int(text.size()));
  for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
    // The finder can stop for other reasons, so only stops marked as break opportunities count.
    if (next > 0 && (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)) {
      out.push_back(int(next));
    }
  }
  return out;
}

}  // namespace ui
