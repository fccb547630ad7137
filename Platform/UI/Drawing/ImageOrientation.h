#pragma once

namespace ui {

// How a stored bitmap must be turned to stand upright; the codes are the platform's.
enum class ImageOrientation : int {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7,
};

enum class ImageResizingMode : int { Tile = 0, Stretch = 1 };

}  // namespace ui
