/*
 * Plain values the ring reads when it draws and when it refreshes its label. The member
 * initialisers are the standard theme, so changing one changes every ring built without a theme of
 * its own.
 */
#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Geometry/Size.h"

#include <optional>

namespace ui {

// The look of a radial progress ring.
struct RadialProgressViewTheme {
  Color completedColor = Color::fromHex(0x5AC8FA);
  Color incompletedColor = Color::colorWithWhite(0.9);
  double thickness = 15;
  bool sliceDividerHidden = false;
  Color sliceDividerColor = Color::white();
  double sliceDividerThickness = 1;
  Color labelColor = Color::black();
  std::optional<Color> labelShadowColor = Color::colorWithWhite(0, 0.3);
  Size labelShadowOffset{0, 1};
  Font font = Font::systemFontOfSize(12);
  // Matters only at a counter of 0, where false leaves the ring itself undrawn.
  bool drawIncompleteArcIfNoProgress = false;

  [[nodiscard]] static RadialProgressViewTheme standardTheme() { return {}; }
};

}  // namespace ui
