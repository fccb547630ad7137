#pragma once

#include "Platform/UI/Drawing/Color.h"

#include <QGradientStops>

#include <vector>

namespace ui {

// Colour stops for linear and radial fills. Without locations the colours are spread evenly from 0 to 1.
class Gradient final {
 public:
  enum DrawingOptions : unsigned { DrawsBeforeStartLocation = 1u << 0, DrawsAfterEndLocation = 1u << 1 };

  Gradient(std::vector<Color> colors, std::vector<double> locations = {});

  [[nodiscard]] const std::vector<Color>& colors() const { return colors_; }
  [[nodiscard]] const std::vector<double>& locations() const { return locations_; }
  [[nodiscard]] QGradientStops stops() const;

 private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
};

}  // namespace ui
