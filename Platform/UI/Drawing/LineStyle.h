/*
 * Choices for how a stroked line ends and how its segments meet.
 */
#pragma once

namespace ui {

enum class LineCap : int { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin : int { Miter = 0, Round = 1, Bevel = 2 };

}  // namespace ui
