/*
 * Turns a blend mode into the QPainter composition mode used to paint with it, through a single
 * switch that keeps no state and has an answer for any value.
 */
#include "Platform/UI/Drawing/BlendMode.h"

namespace ui {

QPainter::CompositionMode toQtCompositionMode(BlendMode mode) {
  using CM = QPainter::CompositionMode;
  switch (mode) {
    case BlendMode::Normal:
      return CM::CompositionMode_SourceOver;
    case BlendMode::Multiply:
      return CM::CompositionMode_Multiply;
    case BlendMode::Screen:
      return CM::CompositionMode_Screen;
    case BlendMode::Overlay:
      return CM::CompositionMode_Overlay;
    case BlendMode::Darken:
      return CM::CompositionMode_Darken;
    case BlendMode::Lighten:
      return CM::CompositionMode_Lighten;
    case BlendMode::ColorDodge:
      return CM::CompositionMode_ColorDodge;
    case BlendMode::ColorBurn:
      return CM::CompositionMode_ColorBurn;
    case BlendMode::SoftLight:
      return CM::CompositionMode_SoftLight;
    case BlendMode::HardLight:
      return CM::CompositionMode_HardLight;
    case BlendMode::Difference:
      return CM::CompositionMode_Difference;
    case BlendMode::Exclusion:
      return CM::CompositionMode_Exclusion;
    case BlendMode::Clear:
      return CM::CompositionMode_Clear;
    // Source overwrites what is there, alpha included: a half-transparent colour copied over an
    // opaque one leaves a half-transparent result, where SourceOver would mix the two.
    case BlendMode::Copy:
      return CM::CompositionMode_Source;
    case BlendMode::SourceIn:
      return CM::CompositionMode_SourceIn;
    case BlendMode::SourceOut:
      return CM::CompositionMode_SourceOut;
    case BlendMode::SourceAtop:
      return CM::CompositionMode_SourceAtop;
    case BlendMode::DestinationOver:
      return CM::CompositionMode_DestinationOver;
    case BlendMode::DestinationIn:
      return CM::CompositionMode_DestinationIn;
    case BlendMode::DestinationOut:
      return CM::CompositionMode_DestinationOut;
    case BlendMode::DestinationAtop:
      return CM::CompositionMode_DestinationAtop;
    case BlendMode::XOR:
      return CM::CompositionMode_Xor;
    // Qt has no plus-darker mode. Darken keeps the darker value of each channel, so opaque 0.6
    // over 0.7 gives 0.6.
    case BlendMode::PlusDarker:
      return CM::CompositionMode_Darken;
    // Plus adds the channels and stops at full: 0.6 and 0.7 give 1.
    case BlendMode::PlusLighter:
      return CM::CompositionMode_Plus;
    // These need all three channels at once to work out a result, and QPainter offers no such
    // mode.
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
      return CM::CompositionMode_SourceOver;
  }
  // Reached only by a value outside the enum, such as a cast integer. With no default in the
  // switch, a compiler can warn when a new mode is not handled.
  return CM::CompositionMode_SourceOver;
}

}  // namespace ui
