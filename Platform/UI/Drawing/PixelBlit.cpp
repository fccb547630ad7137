#include "Platform/UI/Drawing/PixelBlit.h"

#include <cmath>

namespace ui {

void PixelBlit::drawImage(QPainter& painter, const QRectF& target, const QImage& image) {
  const QTransform& m = painter.worldTransform();
  if (m.type() <= QTransform::TxScale && m.m11() > 0 && m.m22() > 0) {
    const QRectF device = m.mapRect(target);
    // Bitmaps drawn at this scale are a whole number of pixels, rounded up from their size in points.
    if (std::abs(device.width() - image.width()) < 1 && std::abs(device.height() - image.height()) < 1) {
      painter.save();
      painter.resetTransform();
      // Filtering means nothing for a 1:1 copy, and with it on Qt skips its direct blend for spans
      // handed to other threads.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(QPoint(int(std::floor(device.x() + 0.5)), int(std::floor(device.y() + 0.5))), image);
      painter.restore();
      return;
    }
  }
  painter.drawImage(target, image);
}

}  // namespace ui
