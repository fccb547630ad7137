#include "Libraries/KRCamera/KRCameraPreviewLayer.h"

#include "Platform/UI/Drawing/Image.h"

#include <QPainter>

KRCameraPreviewLayer::Ptr KRCameraPreviewLayer::layerWithSession(const KRCaptureSession::Ptr& session) {
  auto layer = std::make_shared<KRCameraPreviewLayer>();
  layer->setSession(session);
  return layer;
}

void KRCameraPreviewLayer::setSession(const KRCaptureSession::Ptr& session) {
  session_ = session;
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

void KRCameraPreviewLayer::showFrame(const QImage& frame) {
  const ui::Size size = bounds().size;
  if (frame.isNull() || size.width <= 0 || size.height <= 0) return;
  if (gravity_ == kGravityResize) {
    setContents(ui::Image::make(frame));
    return;
  }
  // The bitmap takes the layer's shape at the frame's resolution, so the stretched contents keep the aspect.
  const double layerRatio = size.width / size.height;
  const double frameRatio = double(frame.width()) / frame.height();
  if (gravity_ == kGravityResizeAspectFill) {
    QRect cut = frame.rect();
    if (frameRatio > layerRatio) {
      const int w = std::max(1, int(frame.height() * layerRatio));
      cut = QRect((frame.width() - w) / 2, 0, w, frame.height());
    } else {
      const int h = std::max(1, int(frame.width() / layerRatio));
      cut = QRect(0, (frame.height() - h) / 2, frame.width(), h);
    }
    setContents(ui::Image::make(frame.copy(cut)));
    return;
  }
  QSize canvas = frame.size();
  if (frameRatio > layerRatio) {
    canvas.setHeight(std::max(1, int(frame.width() / layerRatio)));
  } else {
    canvas.setWidth(std::max(1, int(frame.height() * layerRatio)));
  }
  QImage fitted(canvas, QImage::Format_RGB32);
  fitted.fill(Qt::black);
  QPainter painter(&fitted);
  painter.drawImage((canvas.width() - frame.width()) / 2, (canvas.height() - frame.height()) / 2, frame);
  painter.end();
  setContents(ui::Image::make(fitted));
}
