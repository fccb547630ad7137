/*
 * Feeds frames from one camera device to the preview layers for as long as the session runs.
 * Changes to the input or the still output go through inputChanged(), which rebuilds the still
 * connection and restarts the frames unless a configuration is open; in that case the last
 * commitConfiguration() does it. Frames come back from the device through deliver().
 */
#include "Libraries/KRCamera/KRCaptureSession.h"

#include "Libraries/KRCamera/KRCameraPreviewLayer.h"

#include "Platform/Foundation/NotificationCenter.h"

KRCaptureSession::~KRCaptureSession() {
  if (input_ != nullptr) input_->stopRunning();
}

bool KRCaptureSession::canAddInput(const KRCameraDevice::Ptr& device) const {
  return device != nullptr && input_ == nullptr && !refusesInputs_;
}

void KRCaptureSession::addInput(const KRCameraDevice::Ptr& device) {
  // A second device is ignored until the first is removed. refusesInputs_ is not looked at here,
  // so callers ask canAddInput() first.
  if (device == nullptr || input_ != nullptr) return;
  input_ = device;
  inputChanged();
}

void KRCaptureSession::removeInput(const KRCameraDevice::Ptr& device) {
  if (device == nullptr || device != input_) return;
  input_->stopRunning();
  input_ = nullptr;
  inputChanged();
}

void KRCaptureSession::addStillOutput() {
  hasStillOutput_ = true;
  inputChanged();
}

std::vector<std::shared_ptr<KRCaptureConnection>> KRCaptureSession::stillConnections() const {
  if (stillConnection_ == nullptr) return {};
  return {stillConnection_};
}

void KRCaptureSession::commitConfiguration() {
  if (configuring_ > 0) --configuring_;
  // Begin and commit calls nest: after two begins the first commit leaves the count at 1 and the
  // frames wait for the second.
  if (configuring_ == 0 && running_) startFrames();
}

void KRCaptureSession::inputChanged() {
  if (input_ != nullptr && hasStillOutput_) {
    // A new connection is made on each change, so orientation and zoom return to their defaults
    // and pointers taken earlier no longer refer to the one in use.
    auto connection = std::make_shared<KRCaptureConnection>();
    connection->inputMediaType = kMediaTypeVideo;
    connection->videoMaxScaleAndCropFactor = input_->capabilities().maxScaleAndCropFactor;
    stillConnection_ = connection;
  } else {
    stillConnection_ = nullptr;
  }
  if (configuring_ == 0 && running_) startFrames();
}

void KRCaptureSession::startRunning() {
  if (running_) return;
  // Set even with no input; a camera added later then starts its frames through inputChanged().
  running_ = true;
  startFrames();
  fnd::NotificationCenter::defaultCenter().postNotificationName(kDidStartRunningNotification, shared_from_this());
}

void KRCaptureSession::stopRunning() {
  if (!running_) return;
  running_ = false;
  if (input_ != nullptr) input_->stopRunning();
}

void KRCaptureSession::startFrames() {
  if (input_ == nullptr) return;
  // The weak capture keeps the device's callback from holding the session alive.
  input_->startRunning([weak = weak_from_this()](const QImage& frame) {
    if (const auto self = weak.lock()) self->deliver(frame);
  });
}

void KRCaptureSession::addPreview(const std::shared_ptr<KRCameraPreviewLayer>& layer) { previews_.push_back(layer); }

QImage KRCaptureSession::currentFrame() const { return input_ != nullptr ? input_->currentFrame() : QImage(); }

void KRCaptureSession::deliver(const QImage& frame) {
  std::erase_if(previews_, [](const auto& weak) { return weak.expired(); });
  // Loops over a copy because a layer may add a preview while showing a frame, which could
  // reallocate previews_.
  const auto previews = previews_;
  for (const auto& weak : previews) {
    if (const auto layer = weak.lock()) layer->showFrame(frame);
  }
}
