#include "Platform/UI/QtTextMetrics.h"

#include "Platform/UI/Font.h"
#include "Platform/UI/ImageContext.h"

#include <QImage>

namespace ui {

struct QtTextMetrics::Entry {
  explicit Entry(const QFont& f, const QPaintDevice* device) : metrics(f, device) {}
  QFontMetricsF metrics;
  QHash<QString, double> advances;
  // Single-unit clusters, the bulk of text, without building a string to look them up.
  QHash<char16_t, double> unitAdvances;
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

void QtTextMetrics::prefixWidths(QStringView text, const std::vector<int>& bounds, const Font& font,
                                 std::vector<double>& out) const {
  // Sums of cached cluster advances: a long run costs one lookup per cluster instead of a shaping pass per
  // prefix. Kerning across cluster edges is left out, as it is by advance().
  out.clear();
  out.reserve(bounds.size());
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entryFor(font);
  double total = 0;
  int done = 0;
  for (const int end : bounds) {
    if (end == done + 1) {
      const char16_t unit = text[done].unicode();
      auto it = e.unitAdvances.constFind(unit);
      if (it == e.unitAdvances.constEnd()) {
        it = e.unitAdvances.insert(unit, e.metrics.horizontalAdvance(QString(QChar(unit))));
      }
      total += it.value();
      done = end;
    } else if (end > done) {
      const QString key = text.mid(done, end - done).toString();
      auto it = e.advances.constFind(key);
      if (it == e.advances.constEnd()) {
        it = e.advances.insert(key, e.metrics.horizontalAdvance(key));
      }
      total += it.value();
      done = end;
    }
    out.push_back(total);
  }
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
