#include "Platform/UI/GraphemeClusters.h"

#include <QTextBoundaryFinder>

namespace ui {

namespace {
// One regional indicator symbol (half of a flag), as a surrogate pair.
bool isRegionalIndicator(QStringView text, int start, int length) {
  return length == 2 && text[start].unicode() == 0xD83C && text[start + 1].unicode() >= 0xDDE6 &&
         text[start + 1].unicode() <= 0xDDFF;
}
}  // namespace

void GraphemeClusters::forEach(QStringView text, const std::function<void(int, int)>& fn) {
  if (text.isEmpty()) {
    return;
  }
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
  int start = 0;
  // Qt's finder splits flags into their two regional indicators; pairs are joined here, as Unicode wants.
  int pendingStart = -1;
  for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
    if (next <= start) {
      continue;
    }
    const int length = int(next) - start;
    if (isRegionalIndicator(text, start, length)) {
      if (pendingStart < 0) {
        pendingStart = start;
      } else {
        fn(pendingStart, int(next) - pendingStart);
        pendingStart = -1;
      }
    } else {
      if (pendingStart >= 0) {
        fn(pendingStart, start - pendingStart);
        pendingStart = -1;
      }
      fn(start, length);
    }
    start = int(next);
  }
  if (pendingStart >= 0) {
    fn(pendingStart, start - pendingStart);
  }
}

std::vector<int> GraphemeClusters::boundaries(QStringView text) {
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
    if (next > 0 && (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)) {
      out.push_back(int(next));
    }
  }
  return out;
}

}  // namespace ui
