// Any text at any width from 1 to 1000 points through the markup parser and the line layouter: the parser must cut
// what the token pattern alone cuts, every run must end, every item must lie inside the rectangle's width, and
// wrapped coloured runs must never show markup.
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutText.h"
#include "Classes/layout/KRTextParser.h"
#include "tests/Classes/layout/TokenSearchByPattern.h"
#include "Platform/UI/Text/FixedTextMetrics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ui::TextMetrics::Scope metrics(std::make_shared<ui::FixedTextMetrics>());
  if (size < 3) return 0;
  const double width = 1 + ((data[0] << 8) | data[1]) % 1000;
  const int maxLine = data[2] % 8 == 0 ? INT_MAX : data[2] % 8;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

  const auto nodes = KRTextParser::parseString(text);
  qsizetype covered = 0;
  for (const KRTextNode& node : *nodes) {
    if (node.range().location != covered || node.range().length <= 0) std::abort();
    covered = node.range().end();
  }
  if (covered != text.size()) std::abort();
  if (*nodes != tokenSearchByPatternAlone(text)) std::abort();

  KRLayoutText layouter(ui::Rect(0, 0, width, 0), maxLine);
  layouter.setString(text, ui::Font::systemFontOfSize(1 + data[2] % 30), ui::Color::black());
  layouter.finish();
  if (maxLine != INT_MAX && layouter.lineNumber() > maxLine) std::abort();
  // A second run continues the flow (past the limit only by the one node the limit lets through).
  layouter.setString(text, 7, ui::Font::systemFontOfSize(10), ui::Color::black());
  layouter.finish();
  for (const auto& item : layouter.layoutList()) {
    const ui::Rect& r = item->rect();
    // An emoticon keeps its 2-point margin even when clipped on a line narrower than that.
    if (r.origin.x < 0 || r.origin.x + r.size.width > std::max(width, 2.0) + 1e-6) std::abort();
    if (const auto run = std::dynamic_pointer_cast<KRDrawItemText>(item)) {
      QString shown = run->text();
      if (shown.endsWith(QStringLiteral("..."))) shown.chop(3);
      // Markup may only show where the source had it as plain characters.
      if (shown.contains(QStringLiteral(",color:#")) && !text.contains(shown)) std::abort();
    }
  }
  return 0;
}
