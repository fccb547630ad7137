#pragma once

#include "Platform/UI/Geometry/Point.h"

namespace ui {

// A view that the mouse wheel turns. `delta` is how far the wheel asks the content to move on (points,
// positive y towards the end; a notch of a mouse wheel is kNotch), `location` in the view's coordinates. A view
// that used it returns true; otherwise the wheel goes on to the views below it in the tree.
class WheelTarget {
 public:
  static constexpr double kNotch = 40;

  virtual ~WheelTarget() = default;
  virtual bool scrollWheel(const Point& location, const Point& delta) = 0;
};

}  // namespace ui
