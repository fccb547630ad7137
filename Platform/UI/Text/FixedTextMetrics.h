#pragma once

#include "Platform/UI/Text/TextMetrics.h"

namespace ui {

// Font-independent metrics for tests: every grapheme cluster advances by the same fraction of the point
// size, and ascender, descender and line height are fixed fractions too. With the defaults a 10-point
// font gives 5 points per cluster, ascender 8, descender −2 and lines 10 high.
class FixedTextMetrics final : public TextMetrics {
 public:
  struct Spec {
    double advancePerPoint = 0.5;
    double ascenderPerPoint = 0.8;
    double descenderPerPoint = -0.2;
    double lineHeightPerPoint = 1.0;
  };

  FixedTextMetrics() = default;
  explicit FixedTextMetrics(const Spec& spec) : spec_(spec) {}

  [[nodiscard]] double advance(QStringView cluster, const Font& font) const override;
  // Sums the same advances in the same order as width(), so each prefix equals its measured width exactly.
  void prefixWidths(QStringView text, const std::vector<int>& bounds, const Font& font,
                    std::vector<double>& out) const override;
  [[nodiscard]] double ascender(const Font& font) const override;
  [[nodiscard]] double descender(const Font& font) const override;
  [[nodiscard]] double lineHeight(const Font& font) const override;

 private:
  Spec spec_;
};

}  // namespace ui
