#include "Platform/UI/Drawing/Gradient.h"

#include <algorithm>

namespace ui {

Gradient::Gradient(std::vector<Color> colors, std::vector<double> locations)
    : colors_(std::move(colors)), locations_(std::move(locations)) {
  if (locations_.size() != colors_.size()) {
    locations_.clear();
    const auto n = colors_.size();
    for (std::size_t i = 0; i < n; ++i) {
      locations_.push_back(n == 1 ? 0.0 : double(i) / double(n - 1));
    }
  }
}

QGradientStops Gradient::stops() const {
  QGradientStops out;
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    out.append({std::clamp(locations_[i], 0.0, 1.0), colors_[i].toQColor()});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  return out;
}

}  // namespace ui
