#include "Classes/chat/KRChatTextBubbleView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSideMargins = 160;
constexpr double kVerticalPadding = 20;
constexpr double kLeastHeight = 40;

// The chat's emoticon tokens and their pictures, read once; never changed after, so any thread may read it.
const QVariantMap& emoticonTable() {
  static const QVariantMap table = [] {
    const auto path =
        fnd::Bundle::mainBundle().pathForResource(QStringLiteral("expressionImage_custom"), QStringLiteral("plist"));
    if (!path) return QVariantMap();
    const auto value = fnd::PropertyList::readFile(*path);
    return value && value->typeId() == QMetaType::QVariantMap ? value->toMap() : QVariantMap();
  }();
  return table;
}

bool isTokenCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         (c >= 0x4E00 && c <= 0x9FA5);
}

// The end of the "[/name]" token that starts at `at`, or `at` when none does.
qsizetype tokenEnd(const QString& text, qsizetype at) {
  const qsizetype n = text.size();
  if (at + 1 >= n || text[at] != u'[' || text[at + 1] != u'/') return at;
  qsizetype j = at + 2;
  while (j < n && isTokenCharacter(text[j].unicode())) ++j;
  if (j == at + 2 || j >= n || text[j] != u']') return at;
  return j + 1;
}

// Lines as the bubble's label breaks them: at any grapheme cluster that would pass the width, at line feeds,
// with each known emoticon token drawn as a square one line high.
int lineCount(const QString& text, const ui::Font& font, double maxWidth) {
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  const double lineHeight = metrics.lineHeight(font);
  const QVariantMap& table = emoticonTable();
  const std::vector<int> bounds = ui::GraphemeClusters::boundaries(text);
  const qsizetype n = text.size();
  int lines = 1;
  double x = 0;
  std::size_t b = 0;
  qsizetype i = 0;
  while (i < n) {
    double w = 0;
    qsizetype next = tokenEnd(text, i);
    if (next > i && table.contains(text.mid(i, next - i))) {
      w = lineHeight;
    } else {
      while (b < bounds.size() && bounds[b] <= i) ++b;
      next = b < bounds.size() ? bounds[b] : n;
      if (text[i] == u'\n') {
        ++lines;
        x = 0;
        i = next;
        continue;
      }
      w = metrics.advance(QStringView(text).mid(i, next - i), font);
    }
    if (x > 0 && x + w > maxWidth + 1e-9) {
      ++lines;
      x = 0;
    }
    x += w;
    i = next;
  }
  return lines;
}

}  // namespace

ui::Font KRChatTextBubbleView::textLabelFont() { return ui::Font::systemFontOfSize(15); }

double KRChatTextBubbleView::lineSpacing() { return 5; }

double KRChatTextBubbleView::heightForBubbleWithObject(const MessageModel& model) {
  const QString& text = model.content();
  double textHeight = 0;
  if (!text.isEmpty()) {
    const double width = ui::Screen::mainScreen().bounds().size.width - kSideMargins;
    const ui::Font font = textLabelFont();
    const int lines = lineCount(text, font, width > 0 ? width : 1e9);
    textHeight = std::ceil(lines * ui::TextMetrics::current().lineHeight(font) + (lines - 1) * lineSpacing());
  }
  return std::max(kLeastHeight, textHeight + kVerticalPadding);
}
