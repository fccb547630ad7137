#pragma once

#include "Platform/UI/TextMetrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

namespace ui {

// Metrics of the installed fonts, measured on a 72-dpi device so one point is one unit. Results are cached
// per font; safe to use from any thread.
class QtTextMetrics final : public TextMetrics {
 public:
  QtTextMetrics();
  ~QtTextMetrics() override;

  [[nodiscard]] double advance(QStringView cluster, const Font& font) const override;
  void advances(QStringView text, const std::vector<std::pair<int, int>>& clusters, const Font& font,
                std::vector<double>& out) const override;
  [[nodiscard]] double width(QStringView text, const Font& font) const override;
  // Cluster advances summed; a prefix may differ from measuring it whole by the kerning between its clusters.
  void prefixWidths(QStringView text, const std::vector<int>& bounds, const Font& font,
                    std::vector<double>& out) const override;
  [[nodiscard]] double ascender(const Font& font) const override;
  [[nodiscard]] double descender(const Font& font) const override;
  [[nodiscard]] double lineHeight(const Font& font) const override;

 private:
  struct Entry;
  Entry& entryFor(const Font& font) const;

  mutable std::mutex mutex_;
  mutable QHash<QString, std::shared_ptr<Entry>> entries_;
};

}  // namespace ui
