#pragma once

#include "Libraries/KRCamera/KRCameraDevice.h"

#include <QString>

#include <memory>
#include <vector>

class KRCameraPreviewLayer;

// A link from a camera to an output or a preview: its media type, its video orientation (1 portrait,
// 2 upside down, 3 landscape right, 4 landscape left) and its zoom as a scale-and-crop factor.
struct KRCaptureConnection {
  QString inputMediaType;
  bool supportsVideoOrientation = true;
  int videoOrientation = 1;
  double videoScaleAndCropFactor = 1.0;
  double videoMaxScaleAndCropFactor = 1.0;
};

// The capture session: one camera input, an optional still-photo output, a preset, and the previews that show
// its frames while it runs. Starting it posts kDidStartRunningNotification with the session as the object.
// Main thread only.
class KRCaptureSession final : public std::enable_shared_from_this<KRCaptureSession> {
 public:
  using Ptr = std::shared_ptr<KRCaptureSession>;
  static inline const QString kDidStartRunningNotification = QStringLiteral("AVCaptureSessionDidStartRunningNotification");
  static inline const QString kMediaTypeVideo = QStringLiteral("vide");
  static inline const QString kPresetPhoto = QStringLiteral("AVCaptureSessionPresetPhoto");

  [[nodiscard]] static Ptr make() { return Ptr(new KRCaptureSession()); }
  ~KRCaptureSession();

  [[nodiscard]] bool canAddInput(const KRCameraDevice::Ptr& device) const;
  void addInput(const KRCameraDevice::Ptr& device);
  void removeInput(const KRCameraDevice::Ptr& device);
  [[nodiscard]] const KRCameraDevice::Ptr& input() const { return input_; }
  // Makes the session refuse every new input.
  void setRefusesInputsForTests(bool refuses) { refusesInputs_ = refuses; }

  [[nodiscard]] bool canAddStillOutput() const { return !hasStillOutput_; }
  void addStillOutput();
  [[nodiscard]] bool hasStillOutput() const { return hasStillOutput_; }
  // The still output's connections: one video connection while both a camera and the output are there.
  [[nodiscard]] std::vector<std::shared_ptr<KRCaptureConnection>> stillConnections() const;

  [[nodiscard]] const QString& sessionPreset() const { return preset_; }
  void setSessionPreset(const QString& preset) { preset_ = preset; }
  void beginConfiguration() { ++configuring_; }
  void commitConfiguration();

  void startRunning();
  void stopRunning();
  [[nodiscard]] bool isRunning() const { return running_; }

  // Previews that show the frames; held weakly.
  void addPreview(const std::shared_ptr<KRCameraPreviewLayer>& layer);
  [[nodiscard]] QImage currentFrame() const;

 private:
  KRCaptureSession() = default;
  void inputChanged();
  void startFrames();
  void deliver(const QImage& frame);

  KRCameraDevice::Ptr input_;
  bool hasStillOutput_ = false;
  bool refusesInputs_ = false;
  bool running_ = false;
  int configuring_ = 0;
  QString preset_;
  std::shared_ptr<KRCaptureConnection> stillConnection_;
  std::vector<std::weak_ptr<KRCameraPreviewLayer>> previews_;
};
