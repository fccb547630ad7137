#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Media/VideoProbe.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>

namespace media {

class VideoFrameReader;

// A view that plays a movie file's pictures in our view tree, fitted inside its bounds on black. Time is
// fnd::Clock: a frame is shown when its time comes, progress is reported each frame, and the completion
// arrives once at the end or on a decoding failure. Sound is not played here. Main thread only.
class MoviePlayerView : public ui::View {
 public:
  using Progress = std::function<void(double current, double duration)>;
  using Completion = std::function<void(std::optional<fnd::Error> error)>;

  explicit MoviePlayerView(const ui::Rect& frame = {});
  ~MoviePlayerView() override;

  // Opens the file and shows its first frame; stops what was playing.
  bool setContentPath(const QString& path, fnd::Error* error);
  [[nodiscard]] const QString& contentPath() const { return path_; }
  [[nodiscard]] const std::optional<VideoInfo>& info() const { return info_; }

  void play();
  void pause();
  // Shows the frame at `seconds` (clamped to the movie) and continues from there when playing.
  void seek(double seconds);
  [[nodiscard]] bool isPlaying() const { return timer_ != nullptr; }
  [[nodiscard]] double currentTime() const;
  [[nodiscard]] double duration() const { return info_ ? info_->duration : 0; }
  [[nodiscard]] ui::Image::Ptr currentImage() const { return image_; }

  void setProgressHandler(Progress handler) { progress_ = std::move(handler); }
  void setCompletionHandler(Completion handler) { completion_ = std::move(handler); }

  void drawRect(const ui::Rect& rect) override;

 private:
  void tick();
  // Shows the last frame that starts by `seconds`; false on a decoding failure.
  bool showFrameAt(double seconds, fnd::Error* error);
  void stopTimer();
  void finish(std::optional<fnd::Error> error);

  QString path_;
  std::unique_ptr<VideoFrameReader> reader_;
  std::optional<VideoInfo> info_;
  ui::Image::Ptr image_;
  std::optional<double> upcomingTime_;
  QImage upcomingImage_;
  bool readerEnded_ = false;
  double position_ = 0;      // while paused
  double playOrigin_ = 0;    // movie time when play started
  double playStartedAt_ = 0; // clock time when play started
  std::shared_ptr<fnd::Timer> timer_;
  Progress progress_;
  Completion completion_;
};

}  // namespace media
