/*
 * Turns bitmaps into filtered ARGB32 copies. Curve files pass through readACV(), which checks and
 * parses them, then splineTable(), which samples each curve into 256 entries, and the constructor,
 * which folds the composite curve into the colour tables; apply() then needs one lookup per
 * channel. The grayscale and vignette filters compute each pixel directly, and a group feeds one
 * filter's output to the next.
 */
#include "Libraries/KRCamera/KRImageFilter.h"

#include "Platform/Foundation/Bundle.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// Format_ARGB32 is not premultiplied, so the filters work on the real colour values whatever the
// alpha. A bitmap already in that format is returned sharing its pixels.
QImage argb(const QImage& bitmap) {
  return bitmap.format() == QImage::Format_ARGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_ARGB32);
}

// Rounds first, then clamps, because a spline may swing below 0 or above 255 between its points.
unsigned char clampByte(double v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }

KRToneCurveFilter::Table identityTable() {
  KRToneCurveFilter::Table t{};
  for (int i = 0; i < 256; ++i) t[std::size_t(i)] = static_cast<unsigned char>(i);
  return t;
}

}  // namespace

ui::Image::Ptr KRImageFilter::imageByFilteringImage(const ui::Image::Ptr& image) const {
  if (image == nullptr) return nullptr;
  return ui::Image::make(apply(image->uprightBitmap()), image->scale());
}

QImage KRPassThroughFilter::apply(const QImage& bitmap) const { return argb(bitmap); }

std::optional<std::vector<KRToneCurveFilter::Points>> KRToneCurveFilter::readACV(const QByteArray& data) {
  std::size_t at = 0;
  // Reads one big-endian number: bytes 1 and 44 give 256 + 44 = 300. With fewer than two bytes
  // left it returns false and leaves the position alone, so truncated data ends the parse.
  const auto next = [&](int& value) {
    if (at + 2 > std::size_t(data.size())) return false;
    value = (static_cast<unsigned char>(data[qsizetype(at)]) << 8) | static_cast<unsigned char>(data[qsizetype(at + 1)]);
    at += 2;
    return true;
  };
  int version = 0;
  int count = 0;
  // The version is read only to step past it; its value is not checked.
  if (!next(version) || !next(count) || count < 1 || count > 16) return std::nullopt;
  std::vector<Points> curves;
  for (int c = 0; c < count; ++c) {
    int points = 0;
    if (!next(points) || points < 2 || points > 256) return std::nullopt;
    Points curve;
    for (int i = 0; i < points; ++i) {
      int out = 0;
      int in = 0;
      if (!next(out) || !next(in) || out > 255 || in > 255) return std::nullopt;
      // The file stores the output first; the pair is turned round here because splineTable()
      // sorts and interpolates by input.
      curve.emplace_back(in, out);
    }
    curves.push_back(std::move(curve));
  }
  return curves;
}

KRToneCurveFilter::Table KRToneCurveFilter::splineTable(Points points) {
  std::sort(points.begin(), points.end());
  // Two points with the same input would make a segment of width 0 and a division by zero. After
  // sorting, the one with the lowest output stays: of (10, 40) and (10, 20), it is (10, 20).
  points.erase(std::unique(points.begin(), points.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               points.end());
  if (points.size() < 2) return identityTable();
  const std::size_t n = points.size();
  std::vector<double> x(n);
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = points[i].first;
    y[i] = points[i].second;
  }
  // Second derivatives of the natural spline (zero at both ends), by the tridiagonal sweep.
  std::vector<double> second(n, 0.0);
  std::vector<double> u(n, 0.0);
  // With just two points this loop doesn't run, the second derivatives stay 0 and the curve is a
  // straight line: (0, 0) and (255, 255) give the identity table.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = sig * second[i - 1] + 2.0;
    // During this forward sweep second[] holds elimination factors; it becomes the real
    // derivatives only in the backward loop below.
    second[i] = (sig - 1.0) / p;
    const double slope = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * slope / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  second[n - 1] = 0.0;
  // The test decrements k before the body, so the loop runs from n - 2 down to 0 without an
  // unsigned index wrapping.
  for (std::size_t k = n - 1; k-- > 0;) second[k] = second[k] * second[k + 1] + u[k];

  Table table{};
  // Inputs rise from 0 to 255, so the segment only ever moves forward and is not reset for each
  // value.
  std::size_t segment = 0;
  for (int v = 0; v < 256; ++v) {
    // Outside the points the curve is flat: if the first point is (20, 10), inputs 0 to 20 all
    // give 10.
    if (v <= x.front()) {
      table[std::size_t(v)] = clampByte(y.front());
      continue;
    }
    if (v >= x.back()) {
      table[std::size_t(v)] = clampByte(y.back());
      continue;
    }
    while (segment + 1 < n - 1 && v > x[segment + 1]) ++segment;
    const double h = x[segment + 1] - x[segment];
    // a and b are the weights of the segment's two ends and add up to 1: between 0 and 100, input
    // 25 gives 0.75 and 0.25. The cubic terms vanish where a weight is 0 or 1, so the curve passes
    // through its points.
    const double a = (x[segment + 1] - v) / h;
    const double b = (v - x[segment]) / h;
    const double value = a * y[segment] + b * y[segment + 1] +
                         ((a * a * a - a) * second[segment] + (b * b * b - b) * second[segment + 1]) * h * h / 6.0;
    table[std::size_t(v)] = clampByte(value);
  }
  return table;
}

KRToneCurveFilter::KRToneCurveFilter(const Table& composite, const Table& red, const Table& green, const Table& blue) {
  for (std::size_t i = 0; i < 256; ++i) {
    // If red maps 100 to 120 and the composite maps 120 to 130, the stored entry for 100 is 130.
    // Swapping the two lookups would change the result.
    red_[i] = composite[red[i]];
    green_[i] = composite[green[i]];
    blue_[i] = composite[blue[i]];
  }
}

std::shared_ptr<KRToneCurveFilter> KRToneCurveFilter::fromACVData(const QByteArray& data) {
  const auto curves = readACV(data);
  if (!curves) return nullptr;
  // Starting from identity tables makes absent curves harmless. Curves after the fourth are parsed
  // but not used.
  std::array<Table, 4> tables{identityTable(), identityTable(), identityTable(), identityTable()};
  for (std::size_t i = 0; i < curves->size() && i < 4; ++i) tables[i] = splineTable((*curves)[i]);
  return std::make_shared<KRToneCurveFilter>(tables[0], tables[1], tables[2], tables[3]);
}

std::shared_ptr<KRToneCurveFilter> KRToneCurveFilter::named(const QString& name) {
  const auto path = fnd::Bundle::mainBundle().pathForResource(name, QStringLiteral("acv"));
  if (!path) return nullptr;
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  // A curve file is a few hundred bytes; anything far larger is not one.
  if (file.size() > 16 * 1024) return nullptr;
  return fromACVData(file.readAll());
}

QImage KRToneCurveFilter::apply(const QImage& bitmap) const {
  // argb() may return the caller's own pixels, so the copy is what gets written to.
  QImage out = argb(bitmap).copy();
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      line[x] = qRgba(red_[std::size_t(qRed(p))], green_[std::size_t(qGreen(p))], blue_[std::size_t(qBlue(p))],
                      qAlpha(p));
    }
  }
  return out;
}

QImage KRGrayscaleFilter::apply(const QImage& bitmap) const {
  QImage out = argb(bitmap).copy();
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      // The weights add up to 1, so white stays 255; pure red gives 54.19, stored as 54.
      const unsigned char l = clampByte(0.2125 * qRed(p) + 0.7154 * qGreen(p) + 0.0721 * qBlue(p));
      line[x] = qRgba(l, l, l, qAlpha(p));
    }
  }
  return out;
}

QImage KRVignetteFilter::apply(const QImage& bitmap) const {
  QImage out = argb(bitmap).copy();
  const double w = out.width();
  const double h = out.height();
  const double cr = color.redComponent() * 255;
  const double cg = color.greenComponent() * 255;
  const double cb = color.blueComponent() * 255;
  // The squared horizontal distances are the same for every row, so they are worked out once per
  // column.
  std::vector<double> dx2(std::size_t(out.width()));
  for (int x = 0; x < out.width(); ++x) {
    // Half a pixel is added to measure from the pixel's middle: in a picture 4 wide, column 0 lies
    // at 0.125. Each axis is divided by its own length, so the shading is an ellipse on a picture
    // that isn't square.
    const double d = (x + 0.5) / w - centerX;
    dx2[std::size_t(x)] = d * d;
  }
  for (int y = 0; y < out.height(); ++y) {
    const double dy = (y + 0.5) / h - centerY;
    const double dy2 = dy * dy;
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const double d = std::sqrt(dx2[std::size_t(x)] + dy2);
      // When end is not above start there is no ramp to divide by, and the edge becomes a hard
      // step at start.
      double t = end > start ? std::clamp((d - start) / (end - start), 0.0, 1.0) : (d < start ? 0.0 : 1.0);
      // With start 0.3 and end 0.75, a distance of 0.525 gives 0.5 before and after smoothing;
      // black then takes a red of 200 down to 100.
      t = t * t * (3 - 2 * t);
      if (t <= 0) continue;
      const QRgb p = line[x];
      line[x] = qRgba(clampByte(qRed(p) + (cr - qRed(p)) * t), clampByte(qGreen(p) + (cg - qGreen(p)) * t),
                      clampByte(qBlue(p) + (cb - qBlue(p)) * t), qAlpha(p));
    }
  }
  return out;
}

QImage KRFilterGroup::apply(const QImage& bitmap) const {
  QImage out = argb(bitmap);
  // Order matters, as each filter sees the previous result. Entries must not be null; an empty
  // group returns the converted input.
  for (const auto& filter : filters_) out = filter->apply(out);
  return out;
}
