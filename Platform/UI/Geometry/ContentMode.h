#pragma once

#include "Platform/UI/Geometry/Rect.h"

namespace ui {

// How a view places content whose size differs from its bounds; the codes are the platform's.
enum class ContentMode : int {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
  Top = 5,
  Bottom = 6,
  Left = 7,
  Right = 8,
  TopLeft = 9,
  TopRight = 10,
  BottomLeft = 11,
  BottomRight = 12,
};

// Where content of `contentSize` goes inside `bounds` under `mode`.
[[nodiscard]] Rect rectForContentMode(ContentMode mode, const Size& contentSize, const Rect& bounds);

}  // namespace ui
