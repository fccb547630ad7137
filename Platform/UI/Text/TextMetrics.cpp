/*
 * Measures text for layout and drawing, and keeps the provider that does the measuring. The
 * default bulk methods reduce to advance() on single clusters, so a provider that supplies only
 * the pure virtual methods gives consistent widths, and one with a faster path can override any
 * step. current() reads an atomic pointer without locking, while install() changes the provider
 * under a mutex, and Scope uses install() both to set a provider and to restore the earlier one.
 */
#include "Platform/UI/Text/TextMetrics.h"

#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/QtTextMetrics.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace ui {

namespace {
std::mutex installMutex;
std::shared_ptr<const TextMetrics> installed;
// Every provider ever installed stays alive, so a measurement racing an install never reads a freed one.
std::vector<std::shared_ptr<const TextMetrics>> retired;
// Points at what `installed` owns, or null for the real provider. The release store in install()
// pairs with the acquire load in current(), so a reader sees a fully built object.
std::atomic<const TextMetrics*> active{nullptr};

const TextMetrics& realMetrics() {
  static const QtTextMetrics real;
  return real;
}
}  // namespace

double TextMetrics::width(QStringView text, const Font& font) const {
  double total = 0;
  GraphemeClusters::forEach(text, [&](int start, int length) { total += advance(text.mid(start, length), font); });
  return total;
}

void TextMetrics::advances(QStringView text, const std::vector<std::pair<int, int>>& clusters, const Font& font,
                           std::vector<double>& out) const {
  out.clear();
  out.reserve(clusters.size());
  for (const auto& [start, length] : clusters) {
    out.push_back(advance(text.mid(start, length), font));
  }
}

void TextMetrics::prefixWidths(QStringView text, const std::vector<int>& bounds, const Font& font,
                               std::vector<double>& out) const {
  out.clear();
  out.reserve(bounds.size());
  for (const int end : bounds) {
    out.push_back(width(text.left(end), font));
  }
}

// Measures every prefix, then cuts the list after the first width above the limit: widths 0, 6,
// 12, 18 with limit 10 leave 0, 6, 12.
void TextMetrics::prefixWidthsUpTo(QStringView text, const std::vector<int>& bounds, const Font& font, double limit,
                                   std::vector<double>& out) const {
  prefixWidths(text, bounds, font, out);
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (out[k] > limit) {
      out.resize(k + 1);
      return;
    }
  }
}

void TextMetrics::unitAdvances(QStringView text, const Font& font, std::vector<double>& out) const {
  std::vector<std::pair<int, int>> clusters;
  clusters.reserve(std::size_t(text.size()));
  for (int i = 0; i < int(text.size()); ++i) {
    clusters.emplace_back(i, 1);
  }
  advances(text, clusters, font, out);
}

// Bounds run from 0 to size inclusive, so three units give the four bounds 0, 1, 2, 3.
void TextMetrics::unitPrefixWidthsUpTo(QStringView text, const Font& font, double limit,
                                       std::vector<double>& out) const {
  std::vector<int> bounds(std::size_t(text.size()) + 1);
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    bounds[i] = int(i);
  }
  prefixWidthsUpTo(text, bounds, font, limit, out);
}

const TextMetrics& TextMetrics::current() {
  const TextMetrics* p = active.load(std::memory_order_acquire);
  return p != nullptr ? *p : realMetrics();
}

void TextMetrics::install(std::shared_ptr<const TextMetrics> provider) {
  std::lock_guard<std::mutex> lock(installMutex);
  if (provider) {
    retired.push_back(provider);
  }
  installed = std::move(provider);
  active.store(installed.get(), std::memory_order_release);
}

TextMetrics::Scope::Scope(std::shared_ptr<const TextMetrics> provider) {
  {
    // The inner block releases the mutex before install() locks it again; it isn't recursive.
    std::lock_guard<std::mutex> lock(installMutex);
    previous_ = installed;
  }
  install(std::move(provider));
}

TextMetrics::Scope::~Scope() { install(previous_); }

TextMetrics::InkExtent TextMetrics::inkExtent(QStringView text, const Font& font) const {
  if (text.trimmed().isEmpty()) {
    return {};
  }
  // Y grows downwards, so both metrics change sign: ascender 9 and descender -3 give top -9 and
  // bottom 3.
  return {0, -ascender(font), width(text, font), -descender(font)};
}

}  // namespace ui
