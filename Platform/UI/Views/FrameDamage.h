#pragma once

#include "Platform/UI/Geometry/Rect.h"

#include <optional>

namespace ui {

// A frame in which only a small part of the screen looks different (a caret's blink) draws that part alone over the
// last frame's pixels, and the desktop is sent only that part. Main thread.
class FrameDamage final {
 public:
  // Asks for a frame in which only `windowRect` (points, the window's coordinates) changed, under marks that leave
  // the screen as it is (FrameScheduler::Quiet). Any other mark before that frame makes it whole again.
  static void markPart(const Rect& windowRect);
  // What the next frame must draw again: the part marked alone, or nothing (the whole screen) once anything else
  // asked for it or nothing was marked.
  [[nodiscard]] static std::optional<Rect> pending();
  // The part the last window frame drew again, in points; nothing when it drew the whole.
  [[nodiscard]] static const std::optional<Rect>& lastDrawn();
  static void setLastDrawn(std::optional<Rect> part);
};

}  // namespace ui
