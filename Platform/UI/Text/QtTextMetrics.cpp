#include "Platform/UI/Text/QtTextMetrics.h"

#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Drawing/ImageContext.h"

#include <QImage>

#include <array>
#include <cmath>
#include <limits>

namespace ui {

struct QtTextMetrics::Entry {
  explicit Entry(const QFont& f, const QPaintDevice* device)
      : metrics(f, device), ascent(metrics.ascent()), descent(metrics.descent()), lineSpacing(metrics.lineSpacing()) {}

  double unitAdvance(char16_t unit) {
    std::unique_ptr<Page>& page = pages[unit >> 8];
    if (!page) {
      page = std::make_unique<Page>();
      page->fill(kUnmeasured);
    }
    double& w = (*page)[unit & 0xFF];
    if (std::isnan(w)) {
      w = metrics.horizontalAdvance(QString(QChar(unit)));
    }
    return w;
  }

  double clusterAdvance(QStringView cluster) {
    if (cluster.size() == 1) {
      return unitAdvance(cluster.front().unicode());
    }
    const QString key = cluster.toString();
    auto it = advances.constFind(key);
    if (it == advances.constEnd()) {
      it = advances.insert(key, metrics.horizontalAdvance(key));
    }
    return it.value();
  }

  static constexpr double kUnmeasured = std::numeric_limits<double>::quiet_NaN();
  using Page = std::array<double, 256>;

  QFontMetricsF metrics;
  // A font's vertical metrics never change; asking QFontMetricsF looks its engine up again each time.
  double ascent;
  double descent;
  double lineSpacing;
  QHash<QString, double> advances;
  // Single-unit clusters, the bulk of text, by unit in pages of 256 made on first use, so a look-up is two index
  // steps and no hashing.
  std::array<std::unique_ptr<Page>, 256> pages;
};

namespace {
// Copies of one font share their key's characters, so the common match is found without comparing them.
bool sameKey(const QString& a, const QString& b) {
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

const QPaintDevice* referenceDevice() {
  static const QImage device = ImageContext::makeBitmap(1, 1, false);
  return &device;
}
}  // namespace

QtTextMetrics::QtTextMetrics() = default;
QtTextMetrics::~QtTextMetrics() = default;

QtTextMetrics::Entry& QtTextMetrics::entryFor(const Font& font) const {
  // A card alternates between a few fonts: look at the latest ones before hashing a key.
  for (const Recent& r : recent_) {
    if (r.entry != nullptr && sameKey(r.key, font.key())) {
      return *r.entry;
    }
  }
  auto it = entries_.find(font.key());
  if (it == entries_.end()) {
    it = entries_.insert(font.key(), std::make_shared<Entry>(font.qfont(), referenceDevice()));
  }
  recent_[nextRecent_] = Recent{font.key(), it.value().get()};
  nextRecent_ = (nextRecent_ + 1) % recent_.size();
  return *it.value();
}

double QtTextMetrics::advance(QStringView cluster, const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entryFor(font).clusterAdvance(cluster);
}

void QtTextMetrics::advances(QStringView text, const std::vector<std::pair<int, int>>& clusters, const Font& font,
                             std::vector<double>& out) const {
  out.clear();
  out.reserve(clusters.size());
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entryFor(font);
  for (const auto& [start, length] : clusters) {
    out.push_back(e.clusterAdvance(text.mid(start, length)));
  }
}

void QtTextMetrics::unitAdvances(QStringView text, const Font& font, std::vector<double>& out) const {
  out.resize(std::size_t(text.size()));
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entryFor(font);
  double* next = out.data();
  for (const QChar c : text) {
    *next++ = e.unitAdvance(c.unicode());
  }
}

double QtTextMetrics::width(QStringView text, const Font& font) const {
  // The sum of the cached cluster advances, added in the order prefixWidths adds them, so a run measured whole
  // is exactly its last prefix and line breaking agrees with it. A tab's advance depends on where it stands, so
  // text with one is shaped whole.
  if (text.contains(u'\t')) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entryFor(font).metrics.horizontalAdvance(text.toString());
  }
  double total = 0;
  if (GraphemeClusters::isSimple(text)) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& e = entryFor(font);
    for (const QChar c : text) {
      total += e.unitAdvance(c.unicode());
    }
    return total;
  }
  const std::vector<int> bounds = GraphemeClusters::boundaries(text);
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entryFor(font);
  for (std::size_t k = 1; k < bounds.size(); ++k) {
    total += e.clusterAdvance(text.mid(bounds[k - 1], bounds[k] - bounds[k - 1]));
  }
  return total;
}

void QtTextMetrics::prefixWidths(QStringView text, const std::vector<int>& bounds, const Font& font,
                                 std::vector<double>& out) const {
  prefixWidthsUpTo(text, bounds, font, std::numeric_limits<double>::infinity(), out);
}

void QtTextMetrics::prefixWidthsUpTo(QStringView text, const std::vector<int>& bounds, const Font& font, double limit,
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
    if (end > done) {
      total += e.clusterAdvance(text.mid(done, end - done));
      done = end;
    }
    out.push_back(total);
    if (total > limit) {
      return;
    }
  }
}

void QtTextMetrics::unitPrefixWidthsUpTo(QStringView text, const Font& font, double limit,
                                         std::vector<double>& out) const {
  // The loop of prefixWidthsUpTo() over the bounds 0, 1, ..., size: the same advances added in the same order.
  out.clear();
  out.reserve(std::size_t(text.size()) + 1);
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entryFor(font);
  double total = 0;
  out.push_back(total);
  if (total > limit) {
    return;
  }
  for (const QChar c : text) {
    total += e.unitAdvance(c.unicode());
    out.push_back(total);
    if (total > limit) {
      return;
    }
  }
}

double QtTextMetrics::ascender(const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entryFor(font).ascent;
}

double QtTextMetrics::descender(const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return -entryFor(font).descent;
}

double QtTextMetrics::lineHeight(const Font& font) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entryFor(font).lineSpacing;
}

TextMetrics::InkExtent QtTextMetrics::inkExtent(QStringView text, const Font& font) const {
  // Spaces count in Qt's bounds as points on the baseline where they stand: those at the ends are left out.
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].isSpace()) {
    ++first;
  }
  while (last > first && text[last - 1].isSpace()) {
    --last;
  }
  if (first == last) {
    return {};
  }
  // Glyph bounds come in whole device pixels: measured sixteen times larger, they are exact to a sixteenth.
  constexpr double kScale = 16;
  QFont large = font.qfont();
  large.setPointSizeF(font.pointSize() * kScale);
  const QRectF ink =
      QFontMetricsF(large, referenceDevice()).tightBoundingRect(text.mid(first, last - first).toString());
  if (ink.isEmpty()) {
    return {};
  }
  const double lead = first > 0 ? width(text.left(first), font) : 0;
  return {lead + ink.left() / kScale, ink.top() / kScale, lead + ink.right() / kScale, ink.bottom() / kScale};
}

}  // namespace ui
