#pragma once

#include "Platform/UI/Text/TextMetrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <mutex>

namespace ui {

// Metrics of the installed fonts, measured on a 72-dpi device so one point is one unit. Each cluster is shaped
// once per font and cached; runs and prefixes are sums of those advances (kerning and contextual shaping across
// cluster edges left out), so a run is exactly as wide as the line breaker takes it to be. Safe to use from any
// thread.
class QtTextMetrics final : public TextMetrics {
 public:
  QtTextMetrics();
  ~QtTextMetrics() override;

  [[nodiscard]] double advance(QStringView cluster, const Font& font) const override;
  void advances(QStringView text, const std::vector<std::pair<int, int>>& clusters, const Font& font,
                std::vector<double>& out) const override;
  // The unit advances straight from the cache pages.
  void unitAdvances(QStringView text, const Font& font, std::vector<double>& out) const override;
  // The cluster advances summed in order; text holding a tab is shaped whole, as tab stops depend on position.
  [[nodiscard]] double width(QStringView text, const Font& font) const override;
  // The same sums as width(), one per bound (tabs included as their advance at the start of a line).
  void prefixWidths(QStringView text, const std::vector<int>& bounds, const Font& font,
                    std::vector<double>& out) const override;
  // The same sums, stopping after the first above the limit.
  void prefixWidthsUpTo(QStringView text, const std::vector<int>& bounds, const Font& font, double limit,
                        std::vector<double>& out) const override;
  // The same sums unit by unit.
  void unitPrefixWidthsUpTo(QStringView text, const Font& font, double limit, std::vector<double>& out) const override;
  [[nodiscard]] double ascender(const Font& font) const override;
  [[nodiscard]] double descender(const Font& font) const override;
  [[nodiscard]] double lineHeight(const Font& font) const override;
  // The glyphs' outlines, fallback fonts included.
  [[nodiscard]] InkExtent inkExtent(QStringView text, const Font& font) const override;

 private:
  struct Entry;
  Entry& entryFor(const Font& font) const;

  struct Recent {
    QString key;
    Entry* entry = nullptr;
  };

  mutable std::mutex mutex_;
  mutable QHash<QString, std::shared_ptr<Entry>> entries_;
  // Entries are never removed, so these stay valid.
  mutable std::array<Recent, 4> recent_;
  mutable std::size_t nextRecent_ = 0;
};

}  // namespace ui
