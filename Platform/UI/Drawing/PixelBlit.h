#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

namespace ui {

// Draws a bitmap that lands exactly on device pixels (size and position whole in the target) as a plain
// copy. Qt otherwise treats any drawing under a scaled painter as a stretch and blends it span by span,
// which is many times slower and is handed to other threads for large images.
class PixelBlit final {
 public:
  static void drawImage(QPainter& painter, const QRectF& target, const QImage& image);
};

}  // namespace ui
