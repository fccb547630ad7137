#include "Platform/UI/Drawing/PixelBlit.h"

#include <cmath>

namespace ui {

namespace {
bool whole(double v) { return std::abs(v - std::round(v)) < 1e-3; }
}  // namespace

void PixelBlit::drawImage(QPainter& painter, const QRectF& target, const QImage& image) {
  const QTransform& m = painter.worldTransform();
  if (m.type() <= QTransform::TxScale && m.m11() > 0 && m.m22() > 0) {
    const QRectF device = m.mapRect(target);
    if (whole(device.x()) && whole(device.y()) && std::abs(device.width() - image.width()) < 1e-3 &&
        std::abs(device.height() - image.height()) < 1e-3) {
      painter.save();
      painter.resetTransform();
      painter.drawImage(QPoint(int(std::lround(device.x())), int(std::lround(device.y()))), image);
      painter.restore();
      return;
    }
  }
  painter.drawImage(target, image);
}

}  // namespace ui
