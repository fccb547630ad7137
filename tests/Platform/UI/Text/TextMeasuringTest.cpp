#include "Platform/Foundation/StringUtils.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Text/QtTextMetrics.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Text/TextLayout.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>

#include <unicode/uchar.h>

#include <memory>
#include <utility>
#include <vector>

using namespace ui;

namespace {

const QString kTexts[] = {
    QString(),
    QStringLiteral("AVATAR To Wa Coffee at 9? I'll bring the croissants"),
    QString::fromUtf8("今天一起去看了电影，晚上吃了火锅！　"),
    QString::fromUtf8("中文 mixed with Latin, ｆｕｌｌ－ｗｉｄｔｈ and ideographic　space"),
    QString::fromUtf8("e\u0301 cafe\u0301 👍🏽 🇨🇳 family 👨‍👩‍👧 end"),
    QString::fromUtf8("ｶﾞ halfwidth kana with a voiced mark, 〪 an ideographic tone mark"),
    QStringLiteral("crlf\r\nlf\nnbsp\u00a0soft\u00adhyphen"),
    QStringLiteral("a\ttab and trailing spaces   "),
};

std::vector<std::pair<int, int>> icuClusters(const QString& text) {
  std::vector<std::pair<int, int>> out;
  for (const fnd::Range& r : fnd::StringUtils::graphemeClusters(text)) out.emplace_back(int(r.location), int(r.length));
  return out;
}

std::vector<std::pair<int, int>> ourClusters(const QString& text) {
  std::vector<std::pair<int, int>> out;
  GraphemeClusters::forEach(text, [&](int start, int length) { out.emplace_back(start, length); });
  return out;
}

// Every cluster a different width, so a sum that skips, repeats or reorders clusters shows.
class VariedMetrics final : public TextMetrics {
 public:
  [[nodiscard]] double advance(QStringView cluster, const Font& font) const override {
    double w = font.pointSize() * 0.31;
    for (const QChar c : cluster) w += (c.unicode() % 13) * 0.173;
    return w;
  }
  [[nodiscard]] double ascender(const Font& font) const override { return font.pointSize() * 0.8; }
  [[nodiscard]] double descender(const Font& font) const override { return font.pointSize() * -0.25; }
  [[nodiscard]] double lineHeight(const Font& font) const override { return font.pointSize() * 1.17; }
};

}  // namespace

// Units taken as clusters of their own without break rules must be exactly those the rules never join to a
// neighbour, and the answers must be ICU's on any text.
TEST(GraphemeClusters, SimpleTextNeedsNoBreakRulesAndAgreesWithIcu) {
  QString alphabet;
  for (char32_t u = 0; u <= 0xFFFF; ++u) {
    const QString one{QChar(char16_t(u))};
    if (!GraphemeClusters::isSimple(one)) continue;
    alphabet += one;
    const auto kind = UGraphemeClusterBreak(u_getIntPropertyValue(UChar32(u), UCHAR_GRAPHEME_CLUSTER_BREAK));
    EXPECT_TRUE(kind == U_GCB_OTHER || kind == U_GCB_CONTROL || kind == U_GCB_LF) << std::hex << unsigned(u);
  }
  EXPECT_FALSE(GraphemeClusters::isSimple(QStringLiteral("\r")));
  EXPECT_FALSE(GraphemeClusters::isSimple(QString::fromUtf8("e\u0301")));
  EXPECT_FALSE(GraphemeClusters::isSimple(QString::fromUtf8("👍")));

  std::vector<QString> texts(std::begin(kTexts), std::end(kTexts));
  texts.push_back(alphabet);
  for (const QString& text : texts) {
    SCOPED_TRACE(text.left(40).toStdString());
    const auto expected = icuClusters(text);
    EXPECT_EQ(ourClusters(text), expected);
    std::vector<int> bounds{0};
    for (const auto& [start, length] : expected) bounds.push_back(start + length);
    EXPECT_EQ(GraphemeClusters::boundaries(text), bounds);
  }
}

// A run's width is the sum of its clusters' advances, in order, and so exactly its last prefix: the width the
// line breaker works with. Before, a kerned run came out narrower than that sum, so a card item sized to the run
// wrapped its last word away when drawn.
TEST(QtTextMetrics, RunWidthIsItsClustersSummedAndDrawsOnOneLine) {
  const QtTextMetrics metrics;
  const Font fonts[] = {Font::systemFontOfSize(15), Font::fontWithName(QStringLiteral("HelveticaNeue-Light"), 11)};
  for (const Font& font : fonts) {
    for (const QString& text : kTexts) {
      SCOPED_TRACE(text.toStdString());
      if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n'))) continue;
      double sum = 0;
      for (const auto& [start, length] : icuClusters(text))
        sum += metrics.advance(QStringView(text).mid(start, length), font);
      const double width = metrics.width(text, font);
      EXPECT_EQ(width, sum);
      std::vector<double> prefix;
      metrics.prefixWidths(text, GraphemeClusters::boundaries(text), font, prefix);
      EXPECT_EQ(prefix.back(), width);

      TextMetrics::Scope real(std::make_shared<QtTextMetrics>());
      TextLayout::Options o;
      o.maxWidth = width;
      EXPECT_LE(TextLayout(text, font, o).lines().size(), 1U);
    }
  }
}

// Tab stops depend on where a tab stands, so text with one keeps the shaped width; vertical metrics are the font's.
TEST(QtTextMetrics, TabsAreShapedWholeAndVerticalMetricsAreTheFonts) {
  const QtTextMetrics metrics;
  const Font font = Font::systemFontOfSize(13);
  static const QImage device = ImageContext::makeBitmap(1, 1, false);
  const QFontMetricsF reference(font.qfont(), &device);
  const QString tabbed = QStringLiteral("name\tvalue");
  EXPECT_EQ(metrics.width(tabbed, font), reference.horizontalAdvance(tabbed));
  EXPECT_EQ(metrics.width(QString(), font), 0.0);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(metrics.ascender(font), reference.ascent());
    EXPECT_EQ(metrics.descender(font), -reference.descent());
    EXPECT_EQ(metrics.lineHeight(font), reference.lineSpacing());
  }
}

// The one-line size of text without breaks skips building a layout: it must be the layout's size to the bit.
TEST(StringDrawing, SizeWithFontIsTheUnwrappedLayoutsSize) {
  std::vector<QString> texts(std::begin(kTexts), std::end(kTexts));
  texts.push_back(QStringLiteral("   "));
  texts.push_back(QString::fromUtf8("trailing ideographic space　"));
  texts.push_back(QStringLiteral("para\u2029graph and line\u2028separators"));
  texts.push_back(QStringLiteral("\n"));
  const std::shared_ptr<const TextMetrics> providers[] = {std::make_shared<VariedMetrics>(),
                                                          std::make_shared<QtTextMetrics>()};
  for (const auto& provider : providers) {
    TextMetrics::Scope scope(provider);
    for (const Font& font : {Font::systemFontOfSize(12), Font::boldSystemFontOfSize(17)}) {
      for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const Size expected = TextLayout(text, font, {}).size();
        const Size size = StringDrawing::sizeWithFont(text, font);
        EXPECT_EQ(size.width, expected.width);
        EXPECT_EQ(size.height, expected.height);
      }
    }
  }
}
