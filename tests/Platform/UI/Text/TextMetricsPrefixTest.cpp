#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/QtTextMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ui;

namespace {

// Uses the base class's answer: each prefix measured on its own.
class MeasuringMetrics final : public TextMetrics {
 public:
  [[nodiscard]] double advance(QStringView cluster, const Font& font) const override {
    return fixed_.advance(cluster, font) + (cluster.size() > 1 ? 1.5 : 0);
  }
  [[nodiscard]] double ascender(const Font& font) const override { return fixed_.ascender(font); }
  [[nodiscard]] double descender(const Font& font) const override { return fixed_.descender(font); }
  [[nodiscard]] double lineHeight(const Font& font) const override { return fixed_.lineHeight(font); }

 private:
  FixedTextMetrics fixed_;
};

const QString kTexts[] = {
    QString(),
    QStringLiteral("plain words, then more"),
    QString::fromUtf8("中文混排 text\n第二行"),
    QString::fromUtf8("e\u0301 👍🏽 🇨🇳 family 👨‍👩‍👧 end"),
};

}  // namespace

// Prefix widths stand in for measuring each prefix, so line breaks found from them are those found by measuring.
TEST(TextMetricsPrefixWidths, EqualMeasuredPrefixWidths) {
  const FixedTextMetrics fixed;
  const FixedTextMetrics odd(FixedTextMetrics::Spec{0.37, 0.8, -0.2, 1.0});
  const MeasuringMetrics measuring;
  const TextMetrics* providers[] = {&fixed, &odd, &measuring};
  const Font fonts[] = {Font::systemFontOfSize(10), Font::systemFontOfSize(17)};
  for (const TextMetrics* metrics : providers) {
    for (const Font& font : fonts) {
      for (const QString& text : kTexts) {
        SCOPED_TRACE(text.toStdString());
        std::vector<int> bounds = GraphemeClusters::boundaries(text);
        std::vector<double> prefix;
        metrics->prefixWidths(text, bounds, font, prefix);
        ASSERT_EQ(prefix.size(), bounds.size());
        for (std::size_t k = 0; k < bounds.size(); ++k) {
          EXPECT_EQ(prefix[k], metrics->width(QStringView(text).left(bounds[k]), font)) << k;
        }
        // Stopping after the first prefix above a limit keeps the same values up to it.
        for (const double limit : {-1.0, 0.0, 7.0, 31.5, 1e9}) {
          std::vector<double> upTo;
          metrics->prefixWidthsUpTo(text, bounds, font, limit, upTo);
          std::size_t expected = 0;
          while (expected < prefix.size() && prefix[expected] <= limit) ++expected;
          expected = std::min(prefix.size(), expected + 1);
          ASSERT_EQ(upTo.size(), expected) << limit;
          EXPECT_TRUE(std::equal(upTo.begin(), upTo.end(), prefix.begin())) << limit;
        }
        // Any ascending subset, including one that does not end at the text's end.
        std::vector<int> some;
        for (std::size_t k = 0; k < bounds.size(); k += 2) some.push_back(bounds[k]);
        metrics->prefixWidths(text, some, font, prefix);
        ASSERT_EQ(prefix.size(), some.size());
        for (std::size_t k = 0; k < some.size(); ++k) {
          EXPECT_EQ(prefix[k], metrics->width(QStringView(text).left(some[k]), font)) << k;
        }
      }
    }
  }
}

// The real fonts sum cluster advances: ascending, starting at 0, each step the cluster's own advance, and the
// whole close to the shaped run (kerning aside).
TEST(TextMetricsPrefixWidths, RealFontsAgreeWithWholeRun) {
  const QtTextMetrics metrics;
  const Font font = Font::systemFontOfSize(15);
  for (const QString& text : kTexts) {
    SCOPED_TRACE(text.toStdString());
    const std::vector<int> bounds = GraphemeClusters::boundaries(text);
    std::vector<double> prefix;
    metrics.prefixWidths(text, bounds, font, prefix);
    ASSERT_EQ(prefix.size(), bounds.size());
    EXPECT_EQ(prefix.front(), 0.0);
    for (std::size_t k = 1; k < prefix.size(); ++k) {
      EXPECT_DOUBLE_EQ(prefix[k] - prefix[k - 1],
                       metrics.advance(QStringView(text).mid(bounds[k - 1], bounds[k] - bounds[k - 1]), font))
          << k;
    }
    EXPECT_NEAR(prefix.back(), metrics.width(text, font), 0.05 * prefix.back() + 1);
    for (const double limit : {-1.0, 20.0, 1e9}) {
      std::vector<double> upTo;
      metrics.prefixWidthsUpTo(text, bounds, font, limit, upTo);
      const auto firstAbove = std::find_if(prefix.begin(), prefix.end(), [&](double w) { return w > limit; });
      const std::size_t expected = std::min(prefix.size(), std::size_t(firstAbove - prefix.begin()) + 1);
      ASSERT_EQ(upTo.size(), expected) << limit;
      EXPECT_TRUE(std::equal(upTo.begin(), upTo.end(), prefix.begin())) << limit;
    }
  }
}

// Text of single-unit clusters is measured without its bounds; the widths (and the advances) are those of the
// bounds 0, 1, ..., n to the last bit, for every provider, so a line breaker taking either road breaks at the same
// place.
TEST(TextMetricsPrefixWidths, UnitFormEqualsBoundedForm) {
  const FixedTextMetrics fixed;
  const MeasuringMetrics measuring;
  const QtTextMetrics real;
  const TextMetrics* providers[] = {&fixed, &measuring, &real};
  const Font fonts[] = {Font::systemFontOfSize(10), Font::fontWithName(QStringLiteral("HelveticaNeue-Thin"), 17)};
  const QString texts[] = {QString(), QStringLiteral("plain words, then more: iiil WWW"),
                           QString::fromUtf8("中文混排 text\n第二行，（全角）")};
  for (const TextMetrics* metrics : providers) {
    for (const Font& font : fonts) {
      for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(GraphemeClusters::isSimple(text));
        std::vector<int> bounds(std::size_t(text.size()) + 1);
        for (std::size_t k = 0; k < bounds.size(); ++k) bounds[k] = int(k);
        for (const double limit : {-1.0, 0.0, 4.9, 33.3, 1e9}) {
          std::vector<double> bounded;
          std::vector<double> unit{42.0};  // whatever the buffer held is replaced
          metrics->prefixWidthsUpTo(text, bounds, font, limit, bounded);
          metrics->unitPrefixWidthsUpTo(text, font, limit, unit);
          EXPECT_EQ(unit, bounded) << limit;
        }
        std::vector<double> whole;
        metrics->unitPrefixWidthsUpTo(text, font, 1e9, whole);
        EXPECT_EQ(whole.back(), metrics->width(text, font));
        // One advance per unit, those the cluster form gives for the same units.
        std::vector<std::pair<int, int>> units;
        for (int k = 0; k < int(text.size()); ++k) units.emplace_back(k, 1);
        std::vector<double> byCluster;
        std::vector<double> byUnit{42.0, 43.0, 44.0};
        metrics->advances(text, units, font, byCluster);
        metrics->unitAdvances(text, font, byUnit);
        EXPECT_EQ(byUnit, byCluster);
      }
    }
  }
}
