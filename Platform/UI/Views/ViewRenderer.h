#pragma once

#include <QPainter>

namespace ui {

class FrameDamageTracker;
class Layer;
class View;

// Paints view trees: each view's shadow, background, layer contents, drawRect output (cached), sublayers,
// subviews and border, with alpha, transforms, clipping and masks.
class ViewRenderer final {
 public:
  // `painter` is in the superview's coordinates; `scale` is the pixels per point of the target.
  static void drawTree(QPainter& painter, View& view, double scale);
  // The view's own coordinates, without its placement in its superview.
  static void drawViewBody(QPainter& painter, View& view, double scale);
  // Lets every visible view of the subtree pick its look for this frame (once per frame, before drawing).
  static void prepare(View& view);

  // While one lives, drawing on `device` leaves out what lies wholly outside `area` (the device's pixels): a frame
  // drawn in part draws only what reaches the part.
  class Cull final {
   public:
    Cull(const QPaintDevice* device, const QRect& area);
    ~Cull();
    Cull(const Cull&) = delete;
    Cull& operator=(const Cull&) = delete;

   private:
    const QPaintDevice* device_;
    QRectF area_;
  };

 private:
  friend class FrameDamageTracker;
  static void drawBodyUnmasked(QPainter& painter, View& view, double scale);
  static void drawSublayer(QPainter& painter, Layer& layer, double scale);
  static void drawShadow(QPainter& painter, const Layer& layer, double scale);
  static void drawContent(QPainter& painter, View& view, double scale);
  static void updateContent(View& view, double scale);
  static void drawRasterizedLeaf(QPainter& painter, View& view, double scale);
  // Whether `rect` (the painter's current coordinates) reaches what is drawn of the painter's device.
  [[nodiscard]] static bool reaches(const QPainter& painter, const QRectF& rect);
};

}  // namespace ui
