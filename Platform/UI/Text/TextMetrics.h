#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <utility>
#include <vector>

namespace ui {

class Font;

// The one way text is measured: the advance of each grapheme cluster and a font's vertical metrics. The
// program uses the installed fonts; tests install fixed metrics so that layouts do not depend on fonts.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;

  // The advance of one grapheme cluster.
  [[nodiscard]] virtual double advance(QStringView cluster, const Font& font) const = 0;
  // The advances of many clusters of `text` in one font, written to `out` (one per cluster, in order).
  virtual void advances(QStringView text, const std::vector<std::pair<int, int>>& clusters, const Font& font,
                        std::vector<double>& out) const;
  // advances() for text whose every unit is a cluster of its own, which the caller has checked: one per unit.
  virtual void unitAdvances(QStringView text, const Font& font, std::vector<double>& out) const;
  // The advance of a run of text in one font (the sum of its clusters unless the provider knows better).
  [[nodiscard]] virtual double width(QStringView text, const Font& font) const;
  // The advance of text.left(bounds[k]) for every k, written to `out` in order; `bounds` are ascending cluster
  // boundaries. Providers that can answer all of them from one shaping pass override this; the default
  // measures each prefix.
  virtual void prefixWidths(QStringView text, const std::vector<int>& bounds, const Font& font,
                            std::vector<double>& out) const;
  // The same widths, stopping after the first one above `limit` (all of them when none is): a line breaker needs
  // none past the one that no longer fits.
  virtual void prefixWidthsUpTo(QStringView text, const std::vector<int>& bounds, const Font& font, double limit,
                                std::vector<double>& out) const;
  // prefixWidthsUpTo() for text whose every unit is a cluster of its own (bounds 0, 1, ..., size), which a line
  // breaker has checked; it needs no bounds to be made.
  virtual void unitPrefixWidthsUpTo(QStringView text, const Font& font, double limit, std::vector<double>& out) const;
  [[nodiscard]] virtual double ascender(const Font& font) const = 0;
  // Below the baseline, so negative.
  [[nodiscard]] virtual double descender(const Font& font) const = 0;
  [[nodiscard]] virtual double lineHeight(const Font& font) const = 0;

  // Where a run's glyphs are inked, from its pen position on the baseline (y down: `top` is negative for ink
  // above the baseline). Nothing inked gives an empty extent. By default the font's ascender and descender, the
  // most any of its glyphs is meant to reach, across the run's advance.
  struct InkExtent {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    [[nodiscard]] bool isEmpty() const { return bottom <= top || right <= left; }
  };
  [[nodiscard]] virtual InkExtent inkExtent(QStringView text, const Font& font) const;

  // The installed provider, or the real one.
  [[nodiscard]] static const TextMetrics& current();
  // Null puts the real provider back.
  static void install(std::shared_ptr<const TextMetrics> provider);

  // Installs a provider for a scope (a test) and restores the previous one after.
  class Scope final {
   public:
    explicit Scope(std::shared_ptr<const TextMetrics> provider);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<const TextMetrics> previous_;
  };
};

}  // namespace ui
