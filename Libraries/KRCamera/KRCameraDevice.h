#pragma once

#include "Platform/Foundation/Error.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace media {
class CaptureDevice;
}

// What a camera can do.
struct KRCameraCapabilities {
  bool flash = true;
  bool torch = true;
  std::set<int> focusModes{0, 1, 2};
  std::set<int> exposureModes{0, 1, 2};
  std::set<int> whiteBalanceModes{0, 1, 2};
  bool focusPointOfInterest = true;
  bool exposurePointOfInterest = true;
  // The still connection's largest scale-and-crop factor.
  double maxScaleAndCropFactor = 4.0;
  // The size of a photo as the sensor delivers it (landscape) and of the clean aperture.
  QSize photoSize{1632, 1224};
};

// A still camera of this machine, which has none: its picture is scripted (a still picture or the moving test
// pattern), and flash, torch, focus, exposure and white balance are recorded state with the modes the camera
// is said to support. Codes are the platform's: position 1 back, 2 front; flash and torch 0 off, 1 on, 2 auto;
// focus, exposure and white balance 0 locked, 1 once, 2 continuous. Main thread only.
class KRCameraDevice final : public std::enable_shared_from_this<KRCameraDevice> {
 public:
  using Ptr = std::shared_ptr<KRCameraDevice>;

  // The camera permission, in the platform's codes.
  enum Authorization : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

  using Capabilities = KRCameraCapabilities;

  [[nodiscard]] static Ptr make(int position, Capabilities capabilities = {});
  ~KRCameraDevice();

  // The video devices in the platform's order: back, then front, unless a test set others.
  [[nodiscard]] static const std::vector<Ptr>& devices();
  static void setDevicesForTests(std::vector<Ptr> devices);
  [[nodiscard]] static int authorizationStatus();
  static void setAuthorizationStatus(int status);
  // Puts the two standard cameras, an authorised permission and the test pattern back.
  static void resetForTests();
  // The scene every camera faces from now on, as seen with the phone held upright; a null picture brings the
  // moving test pattern back.
  static void setPicture(const QImage& picture);

  [[nodiscard]] int position() const { return position_; }
  [[nodiscard]] const Capabilities& capabilities() const { return caps_; }
  [[nodiscard]] bool hasFlash() const { return caps_.flash; }
  [[nodiscard]] bool hasTorch() const { return caps_.torch; }
  [[nodiscard]] bool isFlashModeSupported(int mode) const { return caps_.flash && mode >= 0 && mode <= 2; }
  [[nodiscard]] bool isTorchModeSupported(int mode) const { return caps_.torch && mode >= 0 && mode <= 2; }
  [[nodiscard]] bool isFocusModeSupported(int mode) const { return caps_.focusModes.count(mode) != 0; }
  [[nodiscard]] bool isExposureModeSupported(int mode) const { return caps_.exposureModes.count(mode) != 0; }
  [[nodiscard]] bool isWhiteBalanceModeSupported(int mode) const { return caps_.whiteBalanceModes.count(mode) != 0; }
  [[nodiscard]] bool isFocusPointOfInterestSupported() const { return caps_.focusPointOfInterest; }
  [[nodiscard]] bool isExposurePointOfInterestSupported() const { return caps_.exposurePointOfInterest; }

  // Settings change only while the device is locked for configuration; a change outside a lock is ignored.
  bool lockForConfiguration(fnd::Error* error);
  void unlockForConfiguration() { locked_ = false; }
  // The next locks fail with this error (none: they succeed).
  void setLockFailureForTests(std::optional<fnd::Error> error) { lockFailure_ = std::move(error); }
  // Making an input for this device fails with this error (none: it works).
  void setInputFailureForTests(std::optional<fnd::Error> error) { inputFailure_ = std::move(error); }
  [[nodiscard]] const std::optional<fnd::Error>& inputFailure() const { return inputFailure_; }

  [[nodiscard]] int flashMode() const { return flash_; }
  void setFlashMode(int mode);
  [[nodiscard]] int torchMode() const { return torch_; }
  void setTorchMode(int mode);
  [[nodiscard]] int focusMode() const { return focus_; }
  void setFocusMode(int mode);
  [[nodiscard]] int exposureMode() const { return exposure_; }
  void setExposureMode(int mode);
  [[nodiscard]] int whiteBalanceMode() const { return whiteBalance_; }
  void setWhiteBalanceMode(int mode);
  [[nodiscard]] const std::pair<double, double>& focusPointOfInterest() const { return focusPoint_; }
  void setFocusPointOfInterest(double x, double y);
  [[nodiscard]] const std::pair<double, double>& exposurePointOfInterest() const { return exposurePoint_; }
  void setExposurePointOfInterest(double x, double y);

  // Preview frames run while the device runs; the handler hears each one on the main run loop.
  void startRunning(std::function<void(const QImage&)> frameHandler);
  void stopRunning();
  [[nodiscard]] bool isRunning() const;
  [[nodiscard]] QImage currentFrame() const;
  // One still at the photo size, as the sensor lies (landscape: the upright scene a quarter turn
  // counter-clockwise).
  [[nodiscard]] QImage stillPicture() const;

 private:
  KRCameraDevice(int position, Capabilities capabilities) : position_(position), caps_(std::move(capabilities)) {}
  [[nodiscard]] bool mayChange() const { return locked_; }

  int position_;
  Capabilities caps_;
  bool locked_ = false;
  std::optional<fnd::Error> lockFailure_;
  std::optional<fnd::Error> inputFailure_;
  int flash_ = 0;
  int torch_ = 0;
  int focus_ = 2;
  int exposure_ = 2;
  int whiteBalance_ = 2;
  std::pair<double, double> focusPoint_{0.5, 0.5};
  std::pair<double, double> exposurePoint_{0.5, 0.5};
  std::shared_ptr<media::CaptureDevice> frames_;
};
