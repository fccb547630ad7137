#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Views/Layer.h"

#include <vector>

namespace ui {

// A layer filled with a linear gradient; start and end points are in unit coordinates of its bounds.
class GradientLayer final : public Layer {
 public:
  [[nodiscard]] static std::shared_ptr<GradientLayer> layer() { return std::make_shared<GradientLayer>(); }

  [[nodiscard]] const std::vector<Color>& colors() const { return colors_; }
  void setColors(std::vector<Color> colors) { assign(colors_, colors); }
  [[nodiscard]] const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> locations) { assign(locations_, locations); }
  [[nodiscard]] const Point& startPoint() const { return start_; }
  void setStartPoint(const Point& p) { assign(start_, p); }
  [[nodiscard]] const Point& endPoint() const { return end_; }
  void setEndPoint(const Point& p) { assign(end_, p); }

  void drawInContext(DrawingContext& ctx) override;

 private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
  Point start_{0.5, 0};
  Point end_{0.5, 1};
};

}  // namespace ui
