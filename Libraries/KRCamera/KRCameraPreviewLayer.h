#pragma once

#include "Libraries/KRCamera/KRCaptureSession.h"

#include "Platform/UI/Views/Layer.h"

#include <QImage>
#include <QString>

#include <memory>

// The live preview of a capture session: each frame becomes the layer's picture, placed by the video gravity
// (stretched, fitted with black bars, or filling the bounds and cut).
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

 private:
  std::weak_ptr<KRCaptureSession> session_;
  QString gravity_ = kGravityResizeAspect;
  std::shared_ptr<KRCaptureConnection> connection_;
};
