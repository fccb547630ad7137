#pragma once

#include "Platform/UI/Views/Window.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace ui {

// Shows a window's tree in a desktop window at the phone's size (points times a zoom), drawing a frame when the tree
// asks for one (FrameScheduler), at most sixty a second, and none while nothing changes, and turns the mouse into a finger: press, drag and release become
// touches at the matching window points, at the times the desktop stamped on them, the wheel goes to the views under the pointer, and key presses go to
// the first responder's text input. Used when a display exists. The window's life is the application's, as a
// phone's screen is: coming back to the window (its activation, or a click into it) after another window had the
// focus resigns and activates the application again, minimising or hiding it sends it to the background and
// restoring brings it back. A click that brings the window back is read after the return: when the return put
// something over the screen (the lock), that click reaches nothing.
class DesktopRunner final {
 public:
  explicit DesktopRunner(std::shared_ptr<Window> window, double zoom = 1.0);
  ~DesktopRunner();
  DesktopRunner(const DesktopRunner&) = delete;
  DesktopRunner& operator=(const DesktopRunner&) = delete;

  // Whether Qt runs on a real display (not offscreen).
  [[nodiscard]] static bool displayAvailable();

  // At `position` on the screen when given, else where the system puts it.
  void show(const QString& title = QStringLiteral("Korrin"), const std::optional<QPoint>& position = std::nullopt);
  [[nodiscard]] QWidget* widget() const;

  // Where the desktop window's key presses go: the window's first responder, when it takes text. Qt key code,
  // the key's text and modifiers (Control with V, C, X, A: paste, copy, cut, select all, through the desktop's
  // clipboard); returns whether the key was used.
  static bool sendKey(const std::shared_ptr<Window>& window, int key, const QString& text,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Where the desktop window's mouse wheel goes: the views under a window point (TouchDelivery::scrollWheel).
  // Qt's angle delta (eighths of a degree, 120 a notch, positive away from the user) or, from a touchpad,
  // its pixel delta in points; returns whether a view used it.
  static bool sendWheel(const std::shared_ptr<Window>& window, const Point& windowPoint, const QPoint& angleDelta,
                        const QPointF& pixelDelta);

  // What the desktop window's activation and visibility changes do to the shared application.
  static void windowActivated();
  static void windowDeactivated();
  static void windowHidden();
  static void windowRestored();

 private:
  class Surface;
  std::shared_ptr<Window> window_;
  std::unique_ptr<Surface> surface_;
};

// Runs a window without a display: the main loop turns, and the screen can be rendered and saved.
class OffscreenRunner final {
 public:
  explicit OffscreenRunner(std::shared_ptr<Window> window) : window_(std::move(window)) {}

  // Turns the main loop for `seconds` of real time (layout, timers and animations run).
  void runFor(double seconds);
  [[nodiscard]] QImage render() const { return window_->renderImage(); }
  bool saveScreenshot(const QString& pngPath) const;

 private:
  std::shared_ptr<Window> window_;
};

}  // namespace ui
