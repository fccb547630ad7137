/*
 * Splits text into user-perceived characters and finds the places where a line may wrap, reporting
 * both as int offsets into the string.
 */
#include "Platform/UI/GraphemeClusters.h"

#include "Platform/Foundation/StringUtils.h"

#include <QTextBoundaryFinder>

namespace ui {

void GraphemeClusters::forEach(QStringView text, const std::function<void(int, int)>& fn) {
  if (text.isEmpty()) {
    return;
  }
  for (const fnd::Range& r : fnd::StringUtils::graphemeClusters(text.toString())) {
    fn(int(r.location), int(r.length));
  }
}

std::vector<int> GraphemeClusters::boundaries(QStringView text) {
  // The leading 0 is there even for empty text, so n clusters give n + 1 entries: lengths 1 and 2
  // yield 0, 1, 3.
  std::vector<int> out{0};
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
    // The finder also stops at positions that are not break opportunities, so the reasons are
    // checked; position 0 is left out.
    if (next > 0 && (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)) {
      out.push_back(int(next));
    }
  }
  return out;
}

}  // namespace ui
