#include "Platform/UI/QtTextMetrics.h"

#include "Platform/UI/Font.h"
#include "Platform/UI/ImageContext.h"

#include <QImage>

namespace ui {

struct QtTextMetrics::Entry {
  explicit Entry(const QFont& f, const QPaintDevice* device) : metrics(f, device) {}
  QFontMetricsF metrics;
  QHash<QString, double> advances;
};

namespace {
const QPaintDevice* referenceDevice() {
  static const QImage device = ImageContext::makeBitmap(1, 1, false);
  return &device;
}
}  // namespace

QtTextMetrics::QtTextMetrics() = default;
QtTextMetrics::~QtTextMetrics() = default;

QtTextMetrics::Entry& QtTextMetrics::entryFor(const Font& font) const {
  auto it = entries_.find(font.key());
  if (it == entries_.end()) {
    it = entries_.insert(font.key(), std::make_shared<Entry>(font.qfont(), referenceDevice()));
  }
  return *it.value();
}

double QtTextMetrics::advance(QStringView cluster, const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entryFor(font);
  const QString key = cluster.toString();
  if (auto it = e.advances.constFind(key); it != e.advances.constEnd()) {
    return it.value();
  }
  const double w = e.metrics.horizontalAdvance(key);
  e.advances.insert(key, w);
  return w;
}

void QtTextMetrics::advances(QStringView text, const std::vector<std::pair<int, int>>& clusters, const Font& font,
                             std::vector<double>& out) const {
  out.clear();
  out.reserve(clusters.size());
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entryFor(font);
  for (const auto& [start, length] : clusters) {
    const QString key = text.mid(start, length).toString();
    auto it = e.advances.constFind(key);
    if (it == e.advances.constEnd()) {
      it = e.advances.insert(key, e.metrics.horizontalAdvance(key));
    }
    out.push_back(it.value());
  }
}

double QtTextMetrics::width(QStringView text, const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entryFor(font).metrics.horizontalAdvance(text.toString());
}

double QtTextMetrics::ascender(const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entryFor(font).metrics.ascent();
}

double QtTextMetrics::descender(const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return -entryFor(font).metrics.descent();
}

double QtTextMetrics::lineHeight(const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entryFor(font).metrics.lineSpacing();
}

}  // namespace ui
