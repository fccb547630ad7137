/*
 * A plain value pair, compared exactly and convertible to Qt's QSizeF.
 */
#pragma once

#include <QSizeF>

namespace ui {

// A width and height in points.
struct Size {
  double width = 0;
  double height = 0;

  constexpr Size() = default;
  constexpr Size(double w, double h) : width(w), height(h) {}

  [[nodiscard]] QSizeF toQt() const { return {width, height}; }
  // One flat or negative side is enough: 10 by 0 is empty.
  [[nodiscard]] constexpr bool isEmpty() const { return width <= 0 || height <= 0; }

  friend constexpr bool operator==(const Size&, const Size&) = default;
};

}  // namespace ui
