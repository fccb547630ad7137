#pragma once

#include <QPainter>

namespace ui {

// The platform's blend-mode codes (destination-in is 22); modes Qt cannot compose fall back to normal.
enum class BlendMode : int {
  Normal = 0,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  SoftLight,
  HardLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
  Clear,
  Copy,
  SourceIn,
  SourceOut,
  SourceAtop,
  DestinationOver,
  DestinationIn,
  DestinationOut,
  DestinationAtop,
  XOR,
  PlusDarker,
  PlusLighter,
};

[[nodiscard]] QPainter::CompositionMode toQtCompositionMode(BlendMode mode);

}  // namespace ui
