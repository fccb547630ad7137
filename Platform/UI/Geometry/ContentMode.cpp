/*
 * Computes the rectangle that content should fill within some bounds. The modes either take the
 * bounds as they are, scale the content evenly and centre it, or keep its size and align it to an
 * edge, corner or the middle. Nothing is clipped, so the result can reach outside the bounds.
 */
#include "Platform/UI/Geometry/ContentMode.h"

#include <algorithm>

namespace ui {

Rect rectForContentMode(ContentMode mode, const Size& c, const Rect& b) {
  const double bw = b.size.width;
  const double bh = b.size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // Content without a positive size has no aspect ratio and would divide by zero below.
      if (c.width <= 0 || c.height <= 0) {
        return b;
      }
      const double sx = bw / c.width;
      const double sy = bh / c.height;
      // Content of 100×50 in bounds of 200×200 gives sx 2 and sy 4: fit takes 2, for 200×100
      // placed 50 down; fill takes 4, for 400×200 starting 100 left of the bounds.
      const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const double w = c.width * s;
      const double h = c.height * s;
      return {b.origin.x + (bw - w) / 2, b.origin.y + (bh - h) / 2, w, h};
    }
    case ContentMode::Center:
      return {b.origin.x + (bw - c.width) / 2, b.origin.y + (bh - c.height) / 2, c.width, c.height};
    case ContentMode::Top:
      return {b.origin.x + (bw - c.width) / 2, b.origin.y, c.width, c.height};
    case ContentMode::Bottom:
      return {b.origin.x + (bw - c.width) / 2, b.origin.y + bh - c.height, c.width, c.height};
    case ContentMode::Left:
      return {b.origin.x, b.origin.y + (bh - c.height) / 2, c.width, c.height};
    case ContentMode::Right:
      return {b.origin.x + bw - c.width, b.origin.y + (bh - c.height) / 2, c.width, c.height};
    case ContentMode::TopLeft:
      return {b.origin.x, b.origin.y, c.width, c.height};
    case ContentMode::TopRight:
      return {b.origin.x + bw - c.width, b.origin.y, c.width, c.height};
    case ContentMode::BottomLeft:
      return {b.origin.x, b.origin.y + bh - c.height, c.width, c.height};
    case ContentMode::BottomRight:
      return {b.origin.x + bw - c.width, b.origin.y + bh - c.height, c.width, c.height};
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return b;
}

}  // namespace ui
