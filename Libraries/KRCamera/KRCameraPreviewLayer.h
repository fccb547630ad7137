#pragma once

#include "Libraries/KRCamera/KRCaptureSession.h"

#include "Platform/UI/Views/Layer.h"

#include <QImage>
#include <QString>

#include <memory>

// The live preview of a capture session: each frame is drawn as the layer's picture, placed by the video gravity
// (stretched, fitted with black bars, or filling the bounds and cut). A frame is drawn as it comes, without a copy,
// into a picture of the layer at the screen's pixels, only where it differs from the last one; the screen copies that
// picture, so a part of the screen drawn again shows what the whole would.
class KRCameraPreviewLayer final : public ui::Layer {
 public:
  using Ptr = std::shared_ptr<KRCameraPreviewLayer>;
  static inline const QString kGravityResize = QStringLiteral("AVLayerVideoGravityResize");
  static inline const QString kGravityResizeAspect = QStringLiteral("AVLayerVideoGravityResizeAspect");
  static inline const QString kGravityResizeAspectFill = QStringLiteral("AVLayerVideoGravityResizeAspectFill");

  [[nodiscard]] static Ptr layerWithSession(const KRCaptureSession::Ptr& session);

  [[nodiscard]] KRCaptureSession::Ptr session() const { return session_.lock(); }
  void setSession(const KRCaptureSession::Ptr& session);
  [[nodiscard]] const QString& videoGravity() const { return gravity_; }
  void setVideoGravity(const QString& gravity) { gravity_ = gravity; }
  // The preview's own connection, which carries its video orientation.
  [[nodiscard]] const std::shared_ptr<KRCaptureConnection>& connection() const { return connection_; }

  void showFrame(const QImage& frame);
  [[nodiscard]] const QImage& shownFrame() const { return frame_; }
  void drawInContext(ui::DrawingContext& ctx) override;

 private:
  // Where the frame's pixels `source` land in the layer (`dest`), by the gravity.
  void place(QRectF& source, ui::Rect& dest) const;

  QImage frame_;
  // The frame as the screen shows it, at `drawnScale_`, and the frame's pixels not yet drawn into it.
  QImage drawn_;
  double drawnScale_ = 0;
  QRect stale_;
  std::weak_ptr<KRCaptureSession> session_;
  QString gravity_ = kGravityResizeAspect;
  std::shared_ptr<KRCaptureConnection> connection_;
};
