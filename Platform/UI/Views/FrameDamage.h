#pragma once

#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Geometry/Rect.h"

#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class Layer;
class View;

// What a window's frame draws again over the last frame's pixels. Each frame compares every layer it shows with what
// the last frame showed of it (its place in the window, its opacity, the version of its look, its drawn content) and
// draws again where each one that differs was and is, where each one that left was, and what was marked; the
// desktop is sent only that. A frame is drawn whole when most of the window changed, when a change cannot be placed
// (markWhole), and when the last frame's pixels are not this window's at this scale. Main thread.
class FrameDamage final {
 public:
  // A change to what is drawn that no layer shows (nothing in the tree knows where): the next frame is whole.
  static void markWhole();
  // Asks for a frame in which `windowRect` (points, the window's coordinates) is drawn again, also when made under
  // marks that leave the screen as it is (FrameScheduler::Quiet): a caret's blink.
  static void markPart(const Rect& windowRect);

  // The part of the window the last window frame drew again, in the frame's pixels: empty when nothing it shows
  // changed, the whole frame when it was drawn whole.
  [[nodiscard]] static const QRegion& lastDrawn();
  [[nodiscard]] static bool lastWasWhole();

  // The partial-frame check (KORRIN_CHECK_PARTIAL_FRAMES=1 in the environment, or set here): after each frame drawn
  // in part, the same frame is drawn whole and the two compared pixel for pixel; the first that differs is said
  // on the console and kept (firstMismatch), and the whole frame is shown instead.
  [[nodiscard]] static bool checking();
  static void setChecking(bool on);
  // Empty while every checked frame matched.
  [[nodiscard]] static const QString& firstMismatch();
  // Frames drawn in part and checked since the last reset.
  [[nodiscard]] static int checkedFrames();
  static void resetCheck();

  // Where a layer may draw, in its own coordinates: its bounds, its contents placed beyond them (a view's content
  // mode, unclipped) and its shadow. `view` is the layer's view, or null for a free layer.
  [[nodiscard]] static Rect drawnArea(const Layer& layer, const View* view);

 private:
  friend class Window;
  static void setLastDrawn(const QRegion& region, bool whole);
  static void reportMismatch(const QString& what);
};

// One window's comparison of each frame with its last. Whatever was marked since the last frame is taken with it.
class FrameDamageTracker final {
 public:
  // What the frame of `root` at `scale` into `frame` (the frame's pixels) must draw again; `continues` whether the
  // last frame drawn into those pixels was this window's at this scale. Returns the whole frame when it must be
  // drawn whole; records what the frame shows either way.
  [[nodiscard]] QRegion collect(View& root, double scale, const QRect& frame, bool continues);

 private:
  struct Context {
    AffineTransform toWindow;
    QRectF clip;
    double opacity = 1;
  };
  struct Visit {
    std::weak_ptr<Layer> layer;
    QRect pixels;
  };
  void visitView(View& view, const Context& above);
  void visitLayer(Layer& layer, View* view, const Context& context, bool masked);
  void visitSublayer(Layer& layer, const Context& above);
  [[nodiscard]] QRect toPixels(const Rect& windowRect, const QRectF& clip) const;

  std::uint64_t serial_ = 0;
  std::uint64_t previousSerial_ = 0;
  double scale_ = 1;
  QRect frame_;
  QRegion damage_;
  std::vector<Visit> shown_;
  std::vector<Visit> previous_;
};

}  // namespace ui
