#pragma once

#include "Libraries/KRCamera/KRImageFilter.h"

// Black and white with more contrast: the luminance L (0.2125 R + 0.7154 G + 0.0721 B) pushed away from the
// middle grey, 0.5 + intensity × (L − 0.5) on each channel, opaque.
class GrayscaleContrastFilter final : public KRImageFilter {
 public:
  [[nodiscard]] double intensity() const { return intensity_; }
  void setIntensity(double intensity) { intensity_ = intensity; }
  [[nodiscard]] QImage apply(const QImage& bitmap) const override;

 private:
  double intensity_ = 1.5;
};
