#pragma once

class QWidget;

// The tap benchmark's hook: with KORRIN_FRAME_LOG set, the desktop window's pointer presses and releases and the
// frames it shows are printed on stdout as they happen, one line each with the steady clock's nanoseconds
// (shared by every process of the machine):
//   press NS X Y / release NS X Y   (the window's pixels)
//   frame NS X Y W H                (the part of the window the frame changed)
// Nothing else in the program changes with it, so the benchmark sees what a person at the window sees.
namespace frame_log {

inline constexpr char kVariable[] = "KORRIN_FRAME_LOG";

// Watches the window's widget when the variable is set; nothing otherwise.
void watchIfAsked(QWidget* surface);

}  // namespace frame_log
