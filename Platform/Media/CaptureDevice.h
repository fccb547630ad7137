#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Timer.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace media {

class VideoFrameReader;
class VideoWriter;

// The camera of a machine without one: frames come from a script (a moving test pattern or a movie file,
// looped) at the recording frame rate on fnd::Clock. Recording writes a square, aspect-filled H.264 movie at
// 12 frames per second and 500 kbit/s with a key frame every 12 frames, and an AAC track at 32 kbit/s
// (silence: the scripted microphone is a separate device), fast start. Pauses are left out of the file.
// Main thread only.
class CaptureDevice final : public std::enable_shared_from_this<CaptureDevice> {
 public:
  static constexpr int kFrameRate = 12;
  static constexpr int kVideoBitRate = 500000;
  static constexpr int kAudioBitRate = 32000;
  static constexpr int kAudioSampleRate = 44100;

  // The camera permission, in the platform's codes. A machine has no prompt: the status is what was set
  // (authorised unless a test or the demo says otherwise).
  enum Authorization : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
  [[nodiscard]] static int authorizationStatus();
  static void setAuthorizationStatus(int status);

  using FrameHandler = std::function<void(const QImage& frame)>;
  using Completion = std::function<void(std::optional<fnd::Error> error)>;

  // Quadrants red, green / blue, white, with a black band at the bottom where a white mark moves across once a
  // second.
  [[nodiscard]] static QImage testPattern(const QSize& size, double seconds);

  // The camera's frame size is the medium preset's 480 x 360.
  [[nodiscard]] static std::shared_ptr<CaptureDevice> testPatternDevice(const QSize& size = {480, 360});
  [[nodiscard]] static std::shared_ptr<CaptureDevice> movieDevice(const QString& path, fnd::Error* error);
  ~CaptureDevice();

  [[nodiscard]] QSize frameSize() const { return size_; }
  // Preview frames, on the main run loop.
  void setFrameHandler(FrameHandler handler) { frameHandler_ = std::move(handler); }
  [[nodiscard]] const QImage& currentFrame() const { return current_; }

  void startRunning();
  void stopRunning();
  [[nodiscard]] bool isRunning() const { return timer_ != nullptr; }

  // Starts the device when needed. The file is replaced.
  bool startRecording(const QString& path, fnd::Error* error);
  void pauseRecording() { paused_ = true; }
  void resumeRecording() { paused_ = false; }
  [[nodiscard]] bool isRecording() const { return writer_ != nullptr; }
  // Seconds of movie recorded so far (frames / frame rate).
  [[nodiscard]] double recordedDuration() const;
  // Finishes the file; the completion arrives on the main run loop. Without a recording it reports an error.
  void stopRecording(Completion completion);
  // Drops the recording and its file.
  void cancelRecording();

 private:
  CaptureDevice() = default;
  void tick(fnd::Timer& timer);
  [[nodiscard]] QImage nextSourceFrame();

  QSize size_;
  QString moviePath_;
  std::unique_ptr<VideoFrameReader> movie_;
  double sourceTime_ = 0;
  QImage current_;
  std::shared_ptr<fnd::Timer> timer_;
  FrameHandler frameHandler_;
  std::unique_ptr<VideoWriter> writer_;
  std::optional<fnd::Error> recordingError_;
  bool paused_ = false;
};

}  // namespace media
