/*
 * Shows a capture session's frames in a layer while repainting as little as possible. An arriving
 * frame is compared with the one before it; the rectangle that differs is added to the pixels
 * still owed to the kept picture and also becomes a redraw request in layer coordinates. Drawing
 * repaints the owed part and then copies the kept picture to the context. Both steps place the
 * frame by the same gravity rule, so the area asked for and the area repainted agree.
 */
#include "Libraries/KRCamera/KRCameraPreviewLayer.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/PixelBlit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The pixels in which two frames differ; all of the new one when they cannot be compared.
QRect changedBetween(const QImage& before, const QImage& after) {
  // The scan below reads a pixel as one 32-bit word, so both frames need the same size, the same
  // format and a depth of 32.
  if (before.isNull() || before.size() != after.size() || before.format() != after.format() ||
      before.depth() != 32) {
    return after.rect();
  }
  // Equal cache keys mean the two images share their pixels, which spares the scan.
  if (before.cacheKey() == after.cacheKey()) return {};
  int top = -1;
  int bottom = -1;
  int left = after.width();
  int right = -1;
  // Later rows are searched only outside the span already found. If row 10 differs at pixels 20 to
  // 30 and row 12 at 5 to 8, left goes from 20 to 5, right stays 30, and the result starts at (5,
  // 10) and is 26 by 3 pixels.
  for (int y = 0; y < after.height(); ++y) {
    const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
    const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
    if (std::memcmp(a, b, std::size_t(after.width()) * 4) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    int r = after.width() - 1;
    while (r > right && a[r] == b[r]) --r;
    right = std::max(right, r);
  }
  if (top < 0) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

KRCameraPreviewLayer::Ptr KRCameraPreviewLayer::layerWithSession(const KRCaptureSession::Ptr& session) {
  // The layer must belong to a shared_ptr before setSession runs, because that calls
  // shared_from_this.
  auto layer = std::make_shared<KRCameraPreviewLayer>();
  layer->setSession(session);
  return layer;
}

void KRCameraPreviewLayer::setSession(const KRCaptureSession::Ptr& session) {
  session_ = session;
  // Without a session the connection goes, but the last frame stays in the layer.
  if (session == nullptr) {
    connection_ = nullptr;
    return;
  }
  connection_ = std::make_shared<KRCaptureConnection>();
  connection_->inputMediaType = KRCaptureSession::kMediaTypeVideo;
  session->addPreview(std::static_pointer_cast<KRCameraPreviewLayer>(shared_from_this()));
  const QImage frame = session->currentFrame();
  if (!frame.isNull()) showFrame(frame);
}

void KRCameraPreviewLayer::place(QRectF& source, ui::Rect& dest) const {
  const ui::Rect b = bounds();
  source = QRectF(frame_.rect());
  dest = b;
  // Empty bounds leave here too, before the ratios divide by their height.
  if (gravity_ == kGravityResize || b.width() <= 0 || b.height() <= 0) return;
  const double layerRatio = b.width() / b.height();
  const double frameRatio = double(frame_.width()) / frame_.height();
  if (gravity_ == kGravityResizeAspectFill) {
    // The middle of the frame in the layer's shape.
    if (frameRatio > layerRatio) {
      // A 1600 by 1200 frame in a 300 by 300 layer gives w = 1200, cut from x = 200.
      const double w = frame_.height() * layerRatio;
      source = QRectF((frame_.width() - w) / 2, 0, w, frame_.height());
    } else {
      const double h = frame_.width() / layerRatio;
      source = QRectF(0, (frame_.height() - h) / 2, frame_.width(), h);
    }
    return;
  }
  // The whole frame within the bounds, black bars beside it.
  if (frameRatio > layerRatio) {
    // The same frame fitted into 300 by 300 gets h = 225, with 37.5 of black above and below.
    const double h = b.width() / frameRatio;
    dest = ui::Rect(b.minX(), b.minY() + (b.height() - h) / 2, b.width(), h);
  } else {
    const double w = b.height() * frameRatio;
    dest = ui::Rect(b.minX() + (b.width() - w) / 2, b.minY(), w, b.height());
  }
}

void KRCameraPreviewLayer::showFrame(const QImage& frame) {
  if (frame.isNull()) return;
  const QImage before = std::exchange(frame_, frame);
  const QRect changed = changedBetween(before, frame_);
  if (changed.isEmpty()) return;
  // Several frames may come before one draw, so their changes add up. After a change of size the
  // old rectangle belongs to another pixel grid and is replaced.
  stale_ = stale_.isEmpty() || before.size() != frame_.size() ? changed : stale_.united(changed);
  if (changed == frame_.rect()) {
    setNeedsDisplay();
    return;
  }
  QRectF source;
  ui::Rect dest;
  place(source, dest);
  if (source.isEmpty()) return;
  // A changed pixel reaches its neighbours through the smooth scaling.
  const QRectF reach = QRectF(changed).adjusted(-1, -1, 1, 1).intersected(source);
  // A change in the part that aspect fill cuts away needs no redraw.
  if (reach.isEmpty()) return;
  // With a source of (200, 0, 1200, 1200) and a 300 by 300 dest the factor is 0.25, so a reach 10
  // wide at x = 599 lands at 99.75, 2.5 wide.
  const double sx = dest.width() / source.width();
  const double sy = dest.height() / source.height();
  setNeedsDisplayInRect(ui::Rect(dest.minX() + (reach.x() - source.x()) * sx, dest.minY() + (reach.y() - source.y()) * sy,
                                 reach.width() * sx, reach.height() * sy));
}

void KRCameraPreviewLayer::drawInContext(ui::DrawingContext& ctx) {
  if (frame_.isNull()) return;
  const ui::Rect b = bounds();
  const double scale = ctx.deviceScale();
  const QSize pixels(int(std::ceil(b.width() * scale)), int(std::ceil(b.height() * scale)));
  if (pixels.isEmpty()) return;
  QRectF source;
  ui::Rect dest;
  place(source, dest);
  // A new QImage starts with undefined pixels, so the whole frame becomes stale and the painting
  // below runs without a clip.
  if (drawn_.size() != pixels || drawnScale_ != scale) {
    drawn_ = QImage(pixels, QImage::Format_RGB32);
    drawnScale_ = scale;
    stale_ = frame_.rect();
  }
  if (!stale_.isEmpty()) {
    QPainter painter(&drawn_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    painter.translate(-b.origin.x, -b.origin.y);
    if (stale_ != frame_.rect() && !source.isEmpty()) {
      // The changed pixels and the neighbours the smooth scaling mixes them into.
      const QRectF reach = QRectF(stale_).adjusted(-1, -1, 1, 1).intersected(source);
      const double sx = dest.width() / source.width();
      const double sy = dest.height() / source.height();
      painter.setClipRect(QRectF(dest.minX() + (reach.x() - source.x()) * sx, dest.minY() + (reach.y() - source.y()) * sy,
                                 reach.width() * sx, reach.height() * sy));
    }
    if (!(dest == b)) painter.fillRect(b.toQt(), Qt::black);
    painter.drawImage(dest.toQt(), frame_, source);
    stale_ = QRect();
  }
  ui::PixelBlit::drawImage(ctx.painter(), b.toQt(), drawn_);
}
