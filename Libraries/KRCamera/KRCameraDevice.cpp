#include "Libraries/KRCamera/KRCameraDevice.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Media/CaptureDevice.h"

#include <QTransform>


namespace {

struct Script {
  std::vector<KRCameraDevice::Ptr> devices;
  QImage picture;
  bool made = false;
};

Script& script() {
  static Script s;
  if (!s.made) {
    s.made = true;
    s.devices = {KRCameraDevice::make(1), KRCameraDevice::make(2)};
  }
  return s;
}

// The picture filling `size`, centred and cut to its shape.
QImage filled(const QImage& picture, const QSize& size) {
  const QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                     size.height());
}

}  // namespace

KRCameraDevice::Ptr KRCameraDevice::make(int position, Capabilities capabilities) {
  return Ptr(new KRCameraDevice(position, std::move(capabilities)));
}

KRCameraDevice::~KRCameraDevice() {
  if (frames_ != nullptr) frames_->stopRunning();
}

const std::vector<KRCameraDevice::Ptr>& KRCameraDevice::devices() { return script().devices; }

void KRCameraDevice::setDevicesForTests(std::vector<Ptr> devices) { script().devices = std::move(devices); }

int KRCameraDevice::authorizationStatus() { return media::CaptureDevice::authorizationStatus(); }

void KRCameraDevice::setAuthorizationStatus(int status) { media::CaptureDevice::setAuthorizationStatus(status); }

void KRCameraDevice::resetForTests() {
  Script& s = script();
  s.devices = {make(1), make(2)};
  media::CaptureDevice::setAuthorizationStatus(Authorized);
  s.picture = QImage();
}

void KRCameraDevice::setPicture(const QImage& picture) { script().picture = picture; }

bool KRCameraDevice::lockForConfiguration(fnd::Error* error) {
  if (lockFailure_) {
    if (error != nullptr) *error = *lockFailure_;
    return false;
  }
  locked_ = true;
  return true;
}

void KRCameraDevice::setFlashMode(int mode) {
  if (mayChange() && isFlashModeSupported(mode)) flash_ = mode;
}

void KRCameraDevice::setTorchMode(int mode) {
  if (mayChange() && isTorchModeSupported(mode)) torch_ = mode;
}

void KRCameraDevice::setFocusMode(int mode) {
  if (mayChange() && isFocusModeSupported(mode)) focus_ = mode;
}

void KRCameraDevice::setExposureMode(int mode) {
  if (mayChange() && isExposureModeSupported(mode)) exposure_ = mode;
}

void KRCameraDevice::setWhiteBalanceMode(int mode) {
  if (mayChange() && isWhiteBalanceModeSupported(mode)) whiteBalance_ = mode;
}

void KRCameraDevice::setFocusPointOfInterest(double x, double y) {
  if (mayChange() && caps_.focusPointOfInterest) focusPoint_ = {x, y};
}

void KRCameraDevice::setExposurePointOfInterest(double x, double y) {
  if (mayChange() && caps_.exposurePointOfInterest) exposurePoint_ = {x, y};
}

void KRCameraDevice::startRunning(std::function<void(const QImage&)> frameHandler) {
  if (frames_ == nullptr) frames_ = media::CaptureDevice::testPatternDevice({480, 360});
  frames_->setFrameHandler([weak = weak_from_this(), handler = std::move(frameHandler)](const QImage& frame) {
    const auto self = weak.lock();
    if (self == nullptr || !handler) return;
    const QImage& picture = script().picture;
    handler(picture.isNull() ? frame : filled(picture, self->caps_.photoSize / 4));
  });
  frames_->startRunning();
}

void KRCameraDevice::stopRunning() {
  if (frames_ != nullptr) frames_->stopRunning();
}

bool KRCameraDevice::isRunning() const { return frames_ != nullptr && frames_->isRunning(); }

QImage KRCameraDevice::currentFrame() const {
  const QImage& picture = script().picture;
  if (!picture.isNull()) return filled(picture, caps_.photoSize / 4);
  return frames_ != nullptr ? frames_->currentFrame() : QImage();
}

QImage KRCameraDevice::stillPicture() const {
  // The scene is what a phone held upright sees; its sensor lies a quarter turn counter-clockwise to that, so
  // the photo's orientation tag (a quarter clockwise for portrait) is what stands it upright again.
  const QSize upright = caps_.photoSize.transposed();
  const QImage& picture = script().picture;
  const QImage scene = picture.isNull() ? media::CaptureDevice::testPattern(upright, fnd::Clock::now())
                                        : filled(picture, upright);
  return scene.transformed(QTransform().rotate(-90)).convertToFormat(QImage::Format_RGB32);
}
