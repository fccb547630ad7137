#pragma once

#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCaptureSession.h"

#include "Platform/Foundation/Error.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Rect.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class KRCameraPreviewLayer;

// What the camera manager reports. Every call comes on the main thread.
class KRCameraManagerDelegate {
 public:
  virtual ~KRCameraManagerDelegate() = default;
  virtual void captureImageDidFinish(const ui::Image::Ptr& image, const QVariantMap& metadata) {}
  virtual void captureImageFailedWithError(const fnd::Error& error) {}
  // The camera switch could not make the new camera's input.
  virtual void someOtherError(const fnd::Error& error) {}
  virtual void acquiringDeviceLockFailedWithError(const fnd::Error& error) {}
  virtual void captureSessionDidStartRunning() {}
};

// One capture session for still photos: the camera input (the back camera at first), a still output, one photo
// at a time with the phone's orientation and the zoom of the moment, the current camera's settings, focus and
// exposure at a point, and the switch between back and front. A capture stops the session.
class KRCameraManager final : public std::enable_shared_from_this<KRCameraManager> {
 public:
  using Ptr = std::shared_ptr<KRCameraManager>;
  static inline const QString kErrorDomain = QStringLiteral("KRCameraErrorDomain");

  // Hears every capture session that starts in the process while it lives.
  [[nodiscard]] static Ptr create();
  ~KRCameraManager();

  // Always true; `error` receives the camera input's error, when one could not be made.
  bool setupSessionWithPreset(const QString& preset, fnd::Error* error);
  void startRunning();
  void stopRunning();

  void captureImageForDeviceOrientation(int orientation);
  void setCameraMaxScale(double scale) { maxScale_ = scale; }
  [[nodiscard]] double maxScale() const { return maxScale_; }
  // The still connection's largest factor (1 without one), not the stored zoom.
  [[nodiscard]] double cameraMaxScale() const;

  bool cameraToggle();
  [[nodiscard]] bool hasMultipleCameras() const { return cameraCount() > 1; }
  [[nodiscard]] unsigned cameraCount() const { return unsigned(KRCameraDevice::devices().size()); }
  [[nodiscard]] bool hasFlash() const;
  [[nodiscard]] bool hasTorch() const;
  [[nodiscard]] bool hasFocus() const;
  [[nodiscard]] bool hasExposure() const;
  [[nodiscard]] bool hasWhiteBalance() const;

  [[nodiscard]] int flashMode() const;
  [[nodiscard]] int torchMode() const;
  [[nodiscard]] int focusMode() const;
  [[nodiscard]] int exposureMode() const;
  [[nodiscard]] int whiteBalanceMode() const;
  void setFlashMode(int mode);
  void setTorchMode(int mode);
  void setFocusMode(int mode);
  void setExposureMode(int mode);
  void setWhiteBalanceMode(int mode);

  void focusAtPoint(const ui::Point& point);
  void exposureAtPoint(const ui::Point& point);
  // A point of the preview (its frame and a point in its coordinates) as the camera's point of interest.
  [[nodiscard]] ui::Point convertToPointOfInterestFrom(const ui::Rect& frame, const ui::Point& coordinates,
                                                       const KRCameraPreviewLayer& layer) const;

  [[nodiscard]] static KRCameraDevice::Ptr cameraWithPosition(int position);
  [[nodiscard]] static KRCameraDevice::Ptr frontCamera() { return cameraWithPosition(2); }
  [[nodiscard]] static KRCameraDevice::Ptr backCamera() { return cameraWithPosition(1); }
  [[nodiscard]] static std::shared_ptr<KRCaptureConnection> connectionWithMediaType(
      const QString& mediaType, const std::vector<std::shared_ptr<KRCaptureConnection>>& connections);
  // The video orientation a capture uses for a device orientation.
  [[nodiscard]] static int videoOrientationForDeviceOrientation(int orientation);

  [[nodiscard]] const KRCaptureSession::Ptr& captureSession() const { return session_; }
  [[nodiscard]] const KRCameraDevice::Ptr& videoInput() const { return videoInput_; }
  [[nodiscard]] QVariantMap outputSettings() const { return outputSettings_; }
  [[nodiscard]] std::shared_ptr<KRCameraManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRCameraManagerDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  KRCameraManager() = default;
  // The input of a camera, or none (no camera, access denied, or the camera refuses).
  [[nodiscard]] static KRCameraDevice::Ptr makeInput(const KRCameraDevice::Ptr& device, fnd::Error* error);
  // Runs the setting on the locked device, or tells the delegate the lock failed.
  template <class F>
  void configure(F&& change);

  double maxScale_ = 1.0;
  std::weak_ptr<KRCameraManagerDelegate> delegate_;
  KRCaptureSession::Ptr session_;
  KRCameraDevice::Ptr videoInput_;
  QVariantMap outputSettings_;
};
