#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// The photo filters, computed on the CPU, one pass over the pixels each. A filter takes an upright bitmap and
// gives a new one of the same size; alpha is kept unless a filter says otherwise. These are the filter
// library's kinds that the result screen builds its filters from.
class KRImageFilter {
 public:
  using Ptr = std::shared_ptr<const KRImageFilter>;
  virtual ~KRImageFilter() = default;
  // The bitmap (any format) filtered, as ARGB32.
  [[nodiscard]] virtual QImage apply(const QImage& bitmap) const = 0;
  // The image, upright, filtered; same scale, orientation up. Null in, null out.
  [[nodiscard]] ui::Image::Ptr imageByFilteringImage(const ui::Image::Ptr& image) const;
};

// The image unchanged.
class KRPassThroughFilter final : public KRImageFilter {
 public:
  [[nodiscard]] QImage apply(const QImage& bitmap) const override;
};

// Tone curves from a Photoshop curve file (.acv): big-endian 16-bit numbers, a version, the number of curves,
// then per curve its point count and (output, input) pairs in 0-255. The first curve is the composite one, the
// next three red, green and blue. Each curve is a natural cubic spline through its points; a channel goes
// through its own curve, then through the composite one. Missing curves leave values as they are.
class KRToneCurveFilter final : public KRImageFilter {
 public:
  using Table = std::array<unsigned char, 256>;
  using Points = std::vector<std::pair<int, int>>;

  // Null when the data is not a curve file.
  [[nodiscard]] static std::shared_ptr<KRToneCurveFilter> fromACVData(const QByteArray& data);
  // The resource "<name>.acv"; null when it is missing or damaged.
  [[nodiscard]] static std::shared_ptr<KRToneCurveFilter> named(const QString& name);
  // The curves of a curve file, composite first; none when the data is damaged.
  [[nodiscard]] static std::optional<std::vector<Points>> readACV(const QByteArray& data);
  // The spline through (input, output) points sampled at 0-255 and held to 0-255.
  [[nodiscard]] static Table splineTable(Points points);

  KRToneCurveFilter(const Table& composite, const Table& red, const Table& green, const Table& blue);
  [[nodiscard]] const Table& redTable() const { return red_; }
  [[nodiscard]] const Table& greenTable() const { return green_; }
  [[nodiscard]] const Table& blueTable() const { return blue_; }
  [[nodiscard]] QImage apply(const QImage& bitmap) const override;

 private:
  Table red_{};
  Table green_{};
  Table blue_{};
};

// Every pixel becomes its luminance 0.2125 R + 0.7154 G + 0.0721 B.
class KRGrayscaleFilter final : public KRImageFilter {
 public:
  [[nodiscard]] QImage apply(const QImage& bitmap) const override;
};

// Darkens towards the edges: the colour is mixed in by smoothstep(start, end, distance from the centre), the
// distance in unit coordinates of the picture.
class KRVignetteFilter final : public KRImageFilter {
 public:
  [[nodiscard]] QImage apply(const QImage& bitmap) const override;
  double centerX = 0.5;
  double centerY = 0.5;
  ui::Color color = ui::Color::black();
  double start = 0.3;
  double end = 0.75;
};

// Filters run one after another, from the initial to the terminal one.
class KRFilterGroup final : public KRImageFilter {
 public:
  void addFilter(KRImageFilter::Ptr filter) { filters_.push_back(std::move(filter)); }
  [[nodiscard]] QImage apply(const QImage& bitmap) const override;

 private:
  std::vector<KRImageFilter::Ptr> filters_;
};
