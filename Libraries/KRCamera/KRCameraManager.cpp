/*
 * Runs one camera through a capture session: it sets the session up, switches between cameras,
 * changes device modes and takes stills. The current camera is videoInput_, and most methods fall
 * back to a neutral answer or do nothing while it is null. Call setupSessionWithPreset first,
 * since it creates the session that running, capturing and toggling depend on. Mode changes pass
 * through configure, which holds the device lock around them. A capture encodes on a background
 * queue and reports to the delegate on the main queue, with the session already stopped.
 */
#include "Libraries/KRCamera/KRCameraManager.h"

#include "Libraries/KRCamera/KRCameraPreviewLayer.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Photos/ImageSource.h"

#include <QPainter>

#include <algorithm>

namespace {

// A capture's photo as the phone's still output gives it: the sensor's landscape picture, tagged with the turn
// that stands it upright for the connection's orientation.
ui::ImageOrientation orientationForVideo(int videoOrientation) {
  // A value not listed, 1 included, gets Right. Value 3 matches the way the sensor's picture
  // already lies, so it needs no turn.
  switch (videoOrientation) {
    case 2: return ui::ImageOrientation::Left;
    case 3: return ui::ImageOrientation::Up;
    case 4: return ui::ImageOrientation::Down;
    default: return ui::ImageOrientation::Right;
  }
}

fnd::Error cameraError(long long code, const QString& text) {
  return fnd::Error{KRCameraManager::kErrorDomain, code, {{fnd::kLocalizedDescriptionKey, text}}};
}

// Crops the centre and scales it back up, so the pixel size does not change with zoom. A 4000 by
// 3000 picture at factor 2 is cut to 2000 by 1500 from (1000, 750), then enlarged to 4000 by 3000.
// The minimum of 1 keeps a very large factor from giving an empty crop.
QImage zoomed(const QImage& picture, double factor) {
  if (factor <= 1.0) return picture;
  const int w = std::max(1, int(picture.width() / factor));
  const int h = std::max(1, int(picture.height() / factor));
  return picture.copy((picture.width() - w) / 2, (picture.height() - h) / 2, w, h)
      .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

KRCameraManager::Ptr KRCameraManager::create() {
  // The observer is added here because a weak pointer to the manager needs the shared pointer to
  // exist, which it does not yet inside the constructor. The block holds the manager weakly, so
  // the registration does not keep it alive.
  Ptr manager(new KRCameraManager());
  fnd::NotificationCenter::defaultCenter().addObserver(
      manager, KRCaptureSession::kDidStartRunningNotification, [weak = std::weak_ptr(manager)](const fnd::Notification&) {
        const auto self = weak.lock();
        if (self == nullptr) return;
        if (const auto delegate = self->delegate()) delegate->captureSessionDidStartRunning();
      });
  return manager;
}

KRCameraManager::~KRCameraManager() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  if (session_ != nullptr) session_->stopRunning();
}

// Returns the device itself when it can be used, otherwise null with the reason in error, if the
// caller passed one. The checks run from the general to the particular: no device, permission
// denied or restricted, then the device's own failure. A permission not yet decided passes.
KRCameraDevice::Ptr KRCameraManager::makeInput(const KRCameraDevice::Ptr& device, fnd::Error* error) {
  const auto fail = [&](long long code, const QString& text) {
    if (error != nullptr) *error = cameraError(code, text);
    return KRCameraDevice::Ptr();
  };
  if (device == nullptr) return fail(-11814, QStringLiteral("Cannot Record"));
  const int status = KRCameraDevice::authorizationStatus();
  if (status == KRCameraDevice::Denied || status == KRCameraDevice::Restricted) {
    return fail(-11852, QStringLiteral("Cannot use the camera"));
  }
  if (device->inputFailure()) {
    if (error != nullptr) *error = *device->inputFailure();
    return nullptr;
  }
  return device;
}

// A missing camera does not make this return false: the session is built without an input, the
// reason goes to error, and a later capture reports failure to the delegate.
bool KRCameraManager::setupSessionWithPreset(const QString& preset, fnd::Error* error) {
  videoInput_ = makeInput(backCamera(), error);
  outputSettings_ = {{QStringLiteral("AVVideoCodecKey"), QStringLiteral("jpeg")}};
  session_ = KRCaptureSession::make();
  if (videoInput_ != nullptr && session_->canAddInput(videoInput_)) session_->addInput(videoInput_);
  if (session_->canAddStillOutput()) session_->addStillOutput();
  session_->setSessionPreset(preset);
  // Has to come after videoInput_ is assigned, because the setter returns at once without a
  // camera.
  setFlashMode(0);
  return true;
}

void KRCameraManager::startRunning() {
  if (session_ != nullptr) session_->startRunning();
}

void KRCameraManager::stopRunning() {
  if (session_ != nullptr) session_->stopRunning();
}

// Passes 2, 3 and 4 through and turns anything else into 1, so 0 and 5 both give 1.
int KRCameraManager::videoOrientationForDeviceOrientation(int orientation) {
  return (orientation == 2 || orientation == 3 || orientation == 4) ? orientation : 1;
}

// Gives the first connection of that media type, skipping null entries, or null when none matches.
std::shared_ptr<KRCaptureConnection> KRCameraManager::connectionWithMediaType(
    const QString& mediaType, const std::vector<std::shared_ptr<KRCaptureConnection>>& connections) {
  for (const auto& connection : connections) {
    if (connection != nullptr && connection->inputMediaType == mediaType) return connection;
  }
  return nullptr;
}

// Falls back to 1.0, meaning no zoom, when there is no session or video connection.
double KRCameraManager::cameraMaxScale() const {
  if (session_ == nullptr) return 1.0;
  const auto connection = connectionWithMediaType(KRCaptureSession::kMediaTypeVideo, session_->stillConnections());
  return connection != nullptr ? connection->videoMaxScaleAndCropFactor : 1.0;
}

// The outcome reaches the delegate later, through the main queue. The blocks capture weak copies
// instead of the manager, so it may be destroyed during a capture. Both outcomes stop the session,
// so call startRunning again before the next photo.
void KRCameraManager::captureImageForDeviceOrientation(int orientation) {
  const std::weak_ptr<KRCaptureSession> weakSession = session_;
  const std::weak_ptr<KRCameraManagerDelegate> weakDelegate = delegate_;
  const auto connection = session_ != nullptr ? connectionWithMediaType(KRCaptureSession::kMediaTypeVideo,
                                                                        session_->stillConnections())
                                              : nullptr;
  // The order matters: a null session gives a null connection, so the first test keeps the second
  // from dereferencing it.
  if (connection == nullptr || session_->input() == nullptr) {
    // No camera to take from: the capture fails as the platform's would.
    fnd::DispatchQueue::mainQueue()->async([weakSession, weakDelegate] {
      if (const auto session = weakSession.lock()) session->stopRunning();
      if (const auto delegate = weakDelegate.lock()) {
        delegate->captureImageFailedWithError(cameraError(-11800, QStringLiteral("The operation could not be completed")));
      }
    });
    return;
  }
  if (connection->supportsVideoOrientation) connection->videoOrientation = videoOrientationForDeviceOrientation(orientation);
  // The connection's factor must lie between 1 and the current camera's maximum, which a switch can lower.
  connection->videoScaleAndCropFactor = std::clamp(maxScale_, 1.0, connection->videoMaxScaleAndCropFactor);

  // Picture, factor and turn are all read before the work is queued, so a camera switch during
  // encoding cannot mix two cameras' values.
  const QImage sensor = session_->input()->stillPicture();
  const double factor = connection->videoScaleAndCropFactor;
  const ui::ImageOrientation turn = orientationForVideo(connection->videoOrientation);
  // The still output encodes off the main thread; the result is handed to the main thread before anything
  // touches the session or the screen.
  fnd::DispatchQueue::globalQueue()->async([sensor, factor, turn, weakSession, weakDelegate] {
    const QImage picture = zoomed(sensor, factor);
    const QByteArray jpeg = ui::ImageSource::jpegData(picture, turn, 0.9);
    // The dimensions describe the picture before any turn. As zooming restores the full size, only
    // DigitalZoomRatio shows that a crop took place.
    QVariantMap metadata{
        {QStringLiteral("Orientation"), ui::ImageSource::exifOrientation(turn)},
        {QStringLiteral("{Exif}"),
         QVariantMap{{QStringLiteral("PixelXDimension"), picture.width()},
                     {QStringLiteral("PixelYDimension"), picture.height()},
                     {QStringLiteral("DigitalZoomRatio"), factor}}},
    };
    fnd::DispatchQueue::mainQueue()->async([jpeg, metadata, weakSession, weakDelegate] {
      if (const auto session = weakSession.lock()) session->stopRunning();
      const auto delegate = weakDelegate.lock();
      if (delegate == nullptr) return;
      // The image is rebuilt from the JPEG bytes, so bytes that cannot be read end in an error to
      // the delegate, not a null image.
      const ui::Image::Ptr image = ui::Image::imageWithData(jpeg);
      if (image == nullptr) {
        delegate->captureImageFailedWithError(cameraError(-11800, QStringLiteral("The photo could not be made")));
        return;
      }
      delegate->captureImageDidFinish(image, metadata);
    });
  });
}

// Position 2 switches to the back camera and 1 to the front; another position is refused.
bool KRCameraManager::cameraToggle() {
  if (!hasMultipleCameras() || videoInput_ == nullptr || session_ == nullptr) return false;
  KRCameraDevice::Ptr next;
  if (videoInput_->position() == 2) {
    next = backCamera();
  } else if (videoInput_->position() == 1) {
    next = frontCamera();
  } else {
    return false;
  }
  fnd::Error error;
  // The new camera is checked before the session is touched, so a failure here leaves the current
  // one in place.
  const auto input = makeInput(next, &error);
  if (input == nullptr) {
    if (!error.domain.isEmpty()) {
      if (const auto d = delegate()) d->someOtherError(error);
    }
    return false;
  }
  // The swap is grouped into one configuration change. The old camera is removed before
  // canAddInput is asked, since a session may not accept a second one beside it. If the new one is
  // refused, the old one goes back and videoInput_ stays as it was.
  session_->beginConfiguration();
  session_->removeInput(videoInput_);
  if (session_->canAddInput(input)) {
    session_->addInput(input);
    videoInput_ = input;
  } else {
    session_->addInput(videoInput_);
  }
  session_->commitConfiguration();
  return true;
}

bool KRCameraManager::hasFlash() const { return videoInput_ != nullptr && videoInput_->hasFlash(); }
bool KRCameraManager::hasTorch() const { return videoInput_ != nullptr && videoInput_->hasTorch(); }

bool KRCameraManager::hasFocus() const {
  const auto& d = videoInput_;
  return d != nullptr && (d->isFocusModeSupported(0) || d->isFocusModeSupported(1) || d->isFocusModeSupported(2));
}

bool KRCameraManager::hasExposure() const {
  const auto& d = videoInput_;
  return d != nullptr &&
         (d->isExposureModeSupported(0) || d->isExposureModeSupported(1) || d->isExposureModeSupported(2));
}

bool KRCameraManager::hasWhiteBalance() const {
  const auto& d = videoInput_;
  return d != nullptr && (d->isWhiteBalanceModeSupported(0) || d->isWhiteBalanceModeSupported(1));
}

// With no camera these getters return 0, which is also a valid mode, so 0 alone does not show that
// a camera exists.
int KRCameraManager::flashMode() const { return videoInput_ != nullptr ? videoInput_->flashMode() : 0; }
int KRCameraManager::torchMode() const { return videoInput_ != nullptr ? videoInput_->torchMode() : 0; }
int KRCameraManager::focusMode() const { return videoInput_ != nullptr ? videoInput_->focusMode() : 0; }
int KRCameraManager::exposureMode() const { return videoInput_ != nullptr ? videoInput_->exposureMode() : 0; }
int KRCameraManager::whiteBalanceMode() const { return videoInput_ != nullptr ? videoInput_->whiteBalanceMode() : 0; }

// Runs the change only while the device lock is held; if locking fails, the change is skipped and
// the delegate gets the error. Callers must have checked videoInput_, as it is dereferenced here
// without a test.
template <class F>
void KRCameraManager::configure(F&& change) {
  fnd::Error error;
  if (videoInput_->lockForConfiguration(&error)) {
    change(*videoInput_);
    videoInput_->unlockForConfiguration();
  } else if (const auto d = delegate()) {
    d->acquiringDeviceLockFailedWithError(error);
  }
}

void KRCameraManager::setFlashMode(int mode) {
  // The null test must come first. An unsupported or already current mode returns before the lock
  // is taken.
  if (videoInput_ == nullptr || !videoInput_->isFlashModeSupported(mode) || videoInput_->flashMode() == mode) return;
  configure([mode](KRCameraDevice& d) { d.setFlashMode(mode); });
}

void KRCameraManager::setTorchMode(int mode) {
  if (videoInput_ == nullptr || !videoInput_->isTorchModeSupported(mode) || videoInput_->torchMode() == mode) return;
  configure([mode](KRCameraDevice& d) { d.setTorchMode(mode); });
}

void KRCameraManager::setFocusMode(int mode) {
  if (videoInput_ == nullptr || !videoInput_->isFocusModeSupported(mode) || videoInput_->focusMode() == mode) return;
  configure([mode](KRCameraDevice& d) { d.setFocusMode(mode); });
}

void KRCameraManager::setExposureMode(int mode) {
  // The swap comes before the checks, so support and equality are judged for 2. Asking for 1 while
  // the device is in 2 does nothing, and afterwards exposureMode() reports 2, not 1.
  if (mode == 1) mode = 2;
  if (videoInput_ == nullptr || !videoInput_->isExposureModeSupported(mode) || videoInput_->exposureMode() == mode) {
    return;
  }
  configure([mode](KRCameraDevice& d) { d.setExposureMode(mode); });
}

void KRCameraManager::setWhiteBalanceMode(int mode) {
  // Replaced before the guard, as for exposure, so the device is never asked for mode 1 here.
  if (mode == 1) mode = 2;
  if (videoInput_ == nullptr || !videoInput_->isWhiteBalanceModeSupported(mode) ||
      videoInput_->whiteBalanceMode() == mode) {
    return;
  }
  configure([mode](KRCameraDevice& d) { d.setWhiteBalanceMode(mode); });
}

void KRCameraManager::focusAtPoint(const ui::Point& point) {
  if (videoInput_ == nullptr || !videoInput_->isFocusPointOfInterestSupported() || !videoInput_->isFocusModeSupported(1)) {
    return;
  }
  // The point goes first because setting the mode is what starts focusing with it. The mode is set
  // directly, since setFocusMode would return early when it is already 1 and a second tap would
  // not refocus.
  configure([point](KRCameraDevice& d) {
    d.setFocusPointOfInterest(point.x, point.y);
    d.setFocusMode(1);
  });
}

void KRCameraManager::exposureAtPoint(const ui::Point& point) {
  if (videoInput_ == nullptr || !videoInput_->isExposurePointOfInterestSupported() ||
      !videoInput_->isExposureModeSupported(2)) {
    return;
  }
  // Point first, then mode, again bypassing the public setter so that a new point takes effect
  // even when the mode is already 2.
  configure([point](KRCameraDevice& d) {
    d.setExposurePointOfInterest(point.x, point.y);
    d.setExposureMode(2);
  });
}

// Maps a touch in the upright view to the sensor's landscape unit square. The axes swap: the
// distance down the view becomes x, and the distance from the right edge becomes y. With plain
// resizing, a touch at (80, 120) in a 320 by 480 frame gives (0.25, 0.75). The frame's sides are
// divisors, so neither may be zero.
ui::Point KRCameraManager::convertToPointOfInterestFrom(const ui::Rect& frame, const ui::Point& coordinates,
                                                        const KRCameraPreviewLayer& layer) const {
  const float W = float(frame.size.width);
  const float H = float(frame.size.height);
  const float px = float(coordinates.x);
  const float py = float(coordinates.y);
  float rx = 0.5f;
  float ry = 0.5f;
  const QString& gravity = layer.videoGravity();
  if (gravity == KRCameraPreviewLayer::kGravityResize) return {double(py / H), double(1.0f - px / W)};
  if (videoInput_ == nullptr) return {0.5, 0.5};
  const float Aw = float(videoInput_->capabilities().photoSize.width());
  const float Ah = float(videoInput_->capabilities().photoSize.height());
  // Height over width, because the landscape picture is shown upright: 4000 by 3000 gives 0.75,
  // comparable with the view's width over height.
  const float apertureRatio = Ah / Aw;
  const float viewRatio = W / H;
  if (gravity == KRCameraPreviewLayer::kGravityResizeAspect) {
    if (viewRatio > apertureRatio) {
      // The view is wider than the picture, so bars stand left and right. For that sensor in a 400
      // by 400 view, x2 is 300 and each bar 50; a touch at (125, 100) gives (0.25, 0.75). A touch
      // on a bar keeps the centre, (0.5, 0.5).
      const float x2 = H * apertureRatio;
      const float bar = (W - x2) * 0.5f;
      if (bar <= px && px <= bar + x2) {
        rx = py / H;
        ry = 1.0f - (px - bar) / x2;
      }
    } else {
      // Here the bars lie above and below. A 300 by 500 view gives y2 400 and bars of 50, so a
      // touch at height 150 gives x = 100 / 400 = 0.25.
      const float y2 = W / apertureRatio;
      const float bar = (H - y2) * 0.5f;
      if (bar <= py && py <= bar + y2) {
        rx = (py - bar) / y2;
        ry = 1.0f - px / W;
      }
    }
  } else if (gravity == KRCameraPreviewLayer::kGravityResizeAspectFill) {
    if (viewRatio > apertureRatio) {
      // Filling a wider view cuts the picture's top and bottom. In a 300 by 300 view y2 is 400, so
      // 50 is hidden above and a touch at height 50 gives x = 100 / 400 = 0.25.
      const float y2 = Aw * (W / Ah);
      rx = (py + (y2 - H) * 0.5f) / y2;
      ry = (W - px) / W;
    } else {
      // A narrower view hides the sides instead. At 300 by 800, x2 is 600 with 150 hidden on each
      // side, so a touch on the left edge gives y = 1 - 150 / 600 = 0.75.
      const float x2 = Ah * (H / Aw);
      rx = py / H;
      ry = 1.0f - (px + (x2 - W) * 0.5f) / x2;
    }
  }
  // A gravity that matches none of the three leaves the centre.
  return {double(rx), double(ry)};
}

// Takes the first device at that position, or null if there is none; makeInput accepts the null
// and turns it into an error.
KRCameraDevice::Ptr KRCameraManager::cameraWithPosition(int position) {
  for (const auto& device : KRCameraDevice::devices()) {
    if (device->position() == position) return device;
  }
  return nullptr;
}
