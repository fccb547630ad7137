// The photo filters on a 12-megapixel photo (4000 × 3000), against the floor of one plain pass over its pixels:
// a copy through a 3 × 3 colour matrix. The goal is at most three times the floor for every filter.
#include "Libraries/KRCamera/GrayscaleContrastFilter.h"
#include "Libraries/KRCamera/KRImageFilter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The benchmarks share one opaque picture, built on first use and never written to. The colour
// matrix benchmark does its own pass over a copy, while the others hand a filter to run(), which
// applies it to the picture once per iteration. The tone curves come from a small curve file put
// together in memory, so nothing is read from disk.
const QImage& photo() {
  static const QImage image = [] {
    QImage img(4000, 3000, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      // The channels repeat every 256 pixels but differ from each other: x = 300, y = 5 gives red
      // 44, green 5, blue 41.
      for (int x = 0; x < img.width(); ++x) line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    return img;
  }();
  return image;
}

// A curve file with all four curves, as the shipped ones have.
QByteArray curveFile() {
  QByteArray data;
  // Numbers are 16 bits with the high byte first, so 140 becomes the bytes 0 and 140.
  const auto put = [&](int v) {
    data.append(char((v >> 8) & 0xFF));
    data.append(char(v & 0xFF));
  };
  put(4);
  put(4);
  for (int c = 0; c < 4; ++c) {
    // Three points per curve, each written as output, then input: for c = 2, 0 goes to 12, 128 to
    // 140 and 255 to 240.
    put(3);
    put(10 + c);
    put(0);
    put(140);
    put(128);
    put(240);
    put(255);
  }
  return data;
}

void BM_ColourMatrixCopy(benchmark::State& state) {
  const std::array<float, 9> m{0.9f, 0.1f, 0.0f, 0.05f, 0.9f, 0.05f, 0.0f, 0.1f, 0.9f};
  for (auto _ : state) {
    // A deep copy, since the loop writes in place and the picture is shared.
    QImage out = photo().copy();
    for (int y = 0; y < out.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x) {
        const QRgb p = line[x];
        const float r = float(qRed(p));
        const float g = float(qGreen(p));
        const float b = float(qBlue(p));
        // No lower bound is needed because no factor is negative. The fraction is cut off: a pixel
        // of 200, 100, 50 has green 10 + 90 + 2.5, stored as 102.
        line[x] = qRgba(int(std::min(255.f, m[0] * r + m[1] * g + m[2] * b)),
                        int(std::min(255.f, m[3] * r + m[4] * g + m[5] * b)),
                        int(std::min(255.f, m[6] * r + m[7] * g + m[8] * b)), qAlpha(p));
      }
    }
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_ColourMatrixCopy)->Unit(benchmark::kMillisecond);

// The caller builds the filter beforehand, so its construction stays out of the time.
void run(benchmark::State& state, const KRImageFilter& filter) {
  for (auto _ : state) {
    QImage out = filter.apply(photo());
    benchmark::DoNotOptimize(out.constBits());
  }
}

void BM_ToneCurve(benchmark::State& state) { run(state, *KRToneCurveFilter::fromACVData(curveFile())); }
BENCHMARK(BM_ToneCurve)->Unit(benchmark::kMillisecond);

void BM_Grayscale(benchmark::State& state) { run(state, KRGrayscaleFilter()); }
BENCHMARK(BM_Grayscale)->Unit(benchmark::kMillisecond);

void BM_GrayscaleContrast(benchmark::State& state) { run(state, GrayscaleContrastFilter()); }
BENCHMARK(BM_GrayscaleContrast)->Unit(benchmark::kMillisecond);

void BM_Vignette(benchmark::State& state) { run(state, KRVignetteFilter()); }
BENCHMARK(BM_Vignette)->Unit(benchmark::kMillisecond);

void BM_Lomo(benchmark::State& state) {
  // The curve and the vignette are measured together as one filter.
  KRFilterGroup group;
  group.addFilter(KRToneCurveFilter::fromACVData(curveFile()));
  group.addFilter(std::make_shared<KRVignetteFilter>());
  run(state, group);
}
BENCHMARK(BM_Lomo)->Unit(benchmark::kMillisecond);

}  // namespace
