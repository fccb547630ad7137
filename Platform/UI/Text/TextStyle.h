/*
 * Alignment and line-break codes shared by text layout and views, with explicit integer values.
 */
#pragma once

namespace ui {

// The platform's codes.
enum class TextAlignment : int { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class LineBreakMode : int {
  WordWrap = 0,
  CharWrap = 1,
  Clip = 2,
  TruncatingHead = 3,
  TruncatingTail = 4,
  TruncatingMiddle = 5,
};

}  // namespace ui
