#pragma once

#include <QPainter>

namespace ui {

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

 private:
  static void drawBodyUnmasked(QPainter& painter, View& view, double scale);
  static void drawSublayer(QPainter& painter, Layer& layer, double scale);
  static void drawShadow(QPainter& painter, const Layer& layer, double scale);
  static void drawContent(QPainter& painter, View& view, double scale);
  static void updateContent(View& view, double scale);
  static void drawRasterizedLeaf(QPainter& painter, View& view, double scale);
};

}  // namespace ui
