/*
 * Measures strings and draws them into the current drawing context. Text with attributes, a wrap
 * width or a line break is measured by building a TextLayout, while a plain single line is summed
 * straight from the metrics' cluster advances and has to give the size a layout would. Drawing
 * builds a DrawnText and draws it at once, so only two scratch vectors per thread outlive a call.
 */
#include "Platform/UI/Text/StringDrawing.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Text/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ui {

Size StringDrawing::sizeWithFont(const QString& text, const Font& font) {
  // Empty text has no height, whereas text of spaces alone is 0 wide and one line high.
  if (text.isEmpty()) {
    return {0, 0};
  }
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029) {
      return TextLayout(text, font, {}).size();
    }
  }
  // Text without line breaks is one unwrapped line: the sums TextLayout makes for it, in its order (cluster
  // advances up to the trailing spaces, which hang), without building a layout. Labels and cards ask this a lot.
  const TextMetrics& metrics = TextMetrics::current();
  // Kept per thread for their capacity, so repeated calls seldom allocate. The cluster list is
  // emptied here because the callback below only appends to it.
  thread_local std::vector<std::pair<int, int>> clusters;
  thread_local std::vector<double> advances;
  clusters.clear();
  // One cluster per unit needs no cluster list.
  const bool simple = GraphemeClusters::isSimple(text);
  if (simple) {
    metrics.unitAdvances(text, font, advances);
  } else {
    GraphemeClusters::forEach(text, [&](int start, int length) { clusters.emplace_back(start, length); });
    metrics.advances(text, clusters, font, advances);
  }
  // Advance i belongs to unit i in simple text and to clusters[i] otherwise, where the cluster's
  // first unit tells whether it is a space. "ab" followed by two spaces has four advances and ends
  // with visibleEnd at 2.
  std::size_t visibleEnd = advances.size();
  while (visibleEnd > 0 &&
         text.at(simple ? qsizetype(visibleEnd) - 1 : qsizetype(clusters[visibleEnd - 1].first)).isSpace()) {
    --visibleEnd;
  }
  double width = 0;
  for (std::size_t i = 0; i < visibleEnd; ++i) {
    width += advances[i];
  }
  return {std::max(0.0, width), std::max(0.0, metrics.lineHeight(font))};
}

Size StringDrawing::sizeWithFont(const QString& text, const Font& font, const Size& constrainedToSize,
                                 LineBreakMode lineBreakMode) {
  TextLayout::Options o;
  o.maxWidth = constrainedToSize.width;
  o.lineBreakMode = lineBreakMode;
  const TextLayout full(text, font, o);
  if (constrainedToSize.height <= 0 || full.size().height <= constrainedToSize.height) {
    return full.size();
  }
  double height = 0;
  double width = 0;
  for (const auto& line : full.lines()) {
    if (line.top + line.height > constrainedToSize.height) {
      break;
    }
    height = line.top + line.height;
    width = std::max(width, line.width);
  }
  return {width, height};
}

Rect StringDrawing::boundingRect(const AttributedString& text, const Size& size, unsigned options) {
  TextLayout::Options o;
  if ((options & UsesLineFragmentOrigin) != 0) {
    o.maxWidth = size.width;
  } else {
    o.maxLines = 1;
    o.lineBreakMode = LineBreakMode::Clip;
  }
  const auto& first = text.attributesAtIndex(0);
  o.lineSpacing = first.lineSpacing;
  // Only wrapped text takes its own break mode; on one line it would replace the Clip set above.
  if (first.lineBreakMode && (options & UsesLineFragmentOrigin) != 0) {
    o.lineBreakMode = *first.lineBreakMode;
  }
  const TextLayout layout(text, o);
  return {0, 0, layout.size().width, layout.size().height};
}

Rect StringDrawing::boundingRect(const QString& text, const Size& size, unsigned options,
                                 const TextAttributes& attributes) {
  return boundingRect(AttributedString(text, attributes), size, options);
}

void StringDrawing::drawAtPoint(const QString& text, const Point& point, const Font& font, const Color& color) {
  if (DrawingContext* ctx = DrawingContext::current()) {
    DrawnText::atPoint(text, point, font, color).draw(*ctx);
  }
}

void StringDrawing::drawInRect(const QString& text, const Rect& rect, const Font& font, const Color& color,
                               LineBreakMode lineBreakMode, TextAlignment alignment) {
  if (DrawingContext* ctx = DrawingContext::current()) {
    DrawnText::inRect(text, rect, font, color, lineBreakMode, alignment).draw(*ctx);
  }
}

void StringDrawing::drawInRect(const AttributedString& text, const Rect& rect) {
  if (DrawingContext* ctx = DrawingContext::current()) {
    DrawnText::inRect(text, rect).draw(*ctx);
  }
}

}  // namespace ui
