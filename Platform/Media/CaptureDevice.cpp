/*
 * Stands in for a camera: a repeating timer draws frames from a test pattern or a looping movie,
 * and a writer, while there is one, records them. Each tick advances the source clock, replaces
 * the current picture, shows it to the preview handler and then, unless the recording is paused or
 * has failed, adds one square picture and an equal stretch of silence. An error met while writing
 * is kept until stopRecording reports it. Starting a recording starts the timer too, but ending
 * one leaves it running so that the preview goes on.
 */
#include "Platform/Media/CaptureDevice.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Platform/Media/VideoWriter.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace media {

namespace {

// The centre of the frame filling a square of `side`.
QImage aspectFillSquare(const QImage& frame, int side) {
  // A 480 x 360 frame gives the 360 x 360 square that starts at x = 60: the sides are cut off, not
  // squeezed.
  const int shorter = std::min(frame.width(), frame.height());
  const QRect centre((frame.width() - shorter) / 2, (frame.height() - shorter) / 2, shorter, shorter);
  return frame.copy(centre).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::atomic<int> gAuthorization{CaptureDevice::Authorized};

}  // namespace

int CaptureDevice::authorizationStatus() { return gAuthorization.load(std::memory_order_acquire); }

void CaptureDevice::setAuthorizationStatus(int status) { gAuthorization.store(status, std::memory_order_release); }

QImage CaptureDevice::testPattern(const QSize& size, double seconds) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  const int halfWidth = size.width() / 2;
  const int band = std::max(2, size.height() / 10);
  const int halfHeight = (size.height() - band) / 2;
  painter.fillRect(0, 0, halfWidth, halfHeight, Qt::red);
  // The right and lower rectangles take whatever the halving leaves, so odd sizes get no undrawn
  // strip; a new QImage starts with undefined pixels.
  painter.fillRect(halfWidth, 0, size.width() - halfWidth, halfHeight, Qt::green);
  painter.fillRect(0, halfHeight, halfWidth, size.height() - band - halfHeight, Qt::blue);
  painter.fillRect(halfWidth, halfHeight, size.width() - halfWidth, size.height() - band - halfHeight, Qt::white);
  painter.fillRect(0, size.height() - band, size.width(), band, Qt::black);
  // Only the fraction of the second counts. At 480 wide the mark is 30 wide and travels 450, so
  // 0.5 and 7.5 seconds both put it at x = 225.
  const double phase = seconds - std::floor(seconds);
  const int mark = std::max(2, size.width() / 16);
  painter.fillRect(static_cast<int>(phase * (size.width() - mark)), size.height() - band, mark, band, Qt::white);
  return image;
}

std::shared_ptr<CaptureDevice> CaptureDevice::testPatternDevice(const QSize& size) {
  std::shared_ptr<CaptureDevice> device(new CaptureDevice());
  device->size_ = size;
  device->current_ = testPattern(size, 0);
  return device;
}

std::shared_ptr<CaptureDevice> CaptureDevice::movieDevice(const QString& path, fnd::Error* error) {
  auto reader = VideoFrameReader::open(path, error);
  if (!reader) {
    return nullptr;
  }
  std::shared_ptr<CaptureDevice> device(new CaptureDevice());
  device->moviePath_ = path;
  device->size_ = reader->info().displaySize();
  device->movie_ = std::move(reader);
  // Needs size_ and movie_ set. current_ is still null, so a movie with no decodable picture gives
  // a null image back.
  device->current_ = device->nextSourceFrame();
  if (device->current_.isNull()) {
    if (error) {
      *error = videoError(VideoErrorCode::Damaged, QStringLiteral("no picture could be decoded"));
    }
    return nullptr;
  }
  return device;
}

CaptureDevice::~CaptureDevice() {
  if (timer_) {
    timer_->invalidate();
  }
}

QImage CaptureDevice::nextSourceFrame() {
  if (!movie_) {
    return testPattern(size_, sourceTime_);
  }
  // A movie source loops; a frame that fails to decode keeps the last picture.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // At the end of the movie the first pass rewinds and the second returns the opening picture.
    if (auto frame = movie_->nextFrame(nullptr)) {
      return frame->image.size() == size_ ? frame->image : frame->image.scaled(size_);
    }
    movie_->seek(0, nullptr);
  }
  return current_;
}

void CaptureDevice::startRunning() {
  if (timer_) {
    return;
  }
  timer_ = fnd::Timer::scheduledTimer(1.0 / kFrameRate, shared_from_this(), &CaptureDevice::tick, true);
}

void CaptureDevice::stopRunning() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void CaptureDevice::tick(fnd::Timer&) {
  sourceTime_ += 1.0 / kFrameRate;
  current_ = nextSourceFrame();
  if (frameHandler_) {
    frameHandler_(current_);
  }
  // Tested after the handler has run, so the handler may itself pause or cancel the recording.
  if (!writer_ || paused_ || recordingError_) {
    return;
  }
  fnd::Error error;
  const int side = writer_->settings().width;
  // 44100 / 12 is exactly 3675 samples, so sound and picture keep the same length.
  static const std::vector<float> silence(kAudioSampleRate / kFrameRate, 0.0f);
  if (!writer_->addFrame(aspectFillSquare(current_, side), &error) ||
      !writer_->addAudio(silence.data(), static_cast<qint64>(silence.size()), &error)) {
    recordingError_ = error;
  }
}

bool CaptureDevice::startRecording(const QString& path, fnd::Error* error) {
  // The old writer goes first, as it may hold the same path.
  cancelRecording();
  QFile::remove(path);
  VideoWriterSettings settings;
  const int side = std::min(size_.width(), size_.height());
  settings.width = side;
  settings.height = side;
  settings.frameRate = kFrameRate;
  settings.videoBitRate = kVideoBitRate;
  settings.keyFrameInterval = kFrameRate;
  settings.audioSampleRate = kAudioSampleRate;
  settings.audioChannels = 1;
  settings.audioBitRate = kAudioBitRate;
  writer_ = VideoWriter::create(path, settings, error);
  if (!writer_) {
    return false;
  }
  paused_ = false;
  recordingError_.reset();
  startRunning();
  return true;
}

double CaptureDevice::recordedDuration() const {
  // Paused ticks write nothing, so 30 frames are 2.5 seconds however long the pauses were.
  return writer_ ? static_cast<double>(writer_->framesWritten()) / kFrameRate : 0.0;
}

void CaptureDevice::stopRecording(Completion completion) {
  // An error kept by tick wins, and the file is then not finished.
  std::optional<fnd::Error> result = recordingError_;
  if (!writer_) {
    result = videoError(VideoErrorCode::EncodeFailed, QStringLiteral("nothing is being recorded"));
  } else if (!result) {
    fnd::Error error;
    if (!writer_->finish(&error)) {
      result = error;
    }
  }
  // An unfinished file goes with its writer.
  writer_.reset();
  recordingError_.reset();
  paused_ = false;
  if (completion) {
    // The recording state is already cleared, so the completion may start a new recording.
    fnd::DispatchQueue::mainQueue()->async([completion = std::move(completion), result] { completion(result); });
  }
}

void CaptureDevice::cancelRecording() {
  writer_.reset();
  recordingError_.reset();
  paused_ = false;
}

}  // namespace media
