#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/MediaSupport.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace fnd {
class Timer;
}

namespace media {

class AudioOutput;

// Plays one sound file through the current AudioOutput, timed by fnd::Clock. The whole file is decoded when
// the player is made, within the input limits, so a damaged, truncated or mislabeled file fails there with an
// error and never halfway through. Progress ticks and the finish come on the main run loop; an interruption
// of the audio session pauses the player and calls onInterrupted. Main thread only.
class AudioPlayer final : public std::enable_shared_from_this<AudioPlayer> {
 public:
  static std::shared_ptr<AudioPlayer> fromFile(const QString& path, fnd::Error* error = nullptr,
                                               const InputLimits& limits = {});
  // Bytes in memory, through a temporary file that is gone before this returns.
  static std::shared_ptr<AudioPlayer> fromData(const QByteArray& data, fnd::Error* error = nullptr,
                                               const InputLimits& limits = {});
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // The file URL text of a file source; empty for data.
  [[nodiscard]] const QString& url() const { return url_; }
  [[nodiscard]] double duration() const { return pcm_.duration(); }
  [[nodiscard]] int sampleRate() const { return pcm_.sampleRate; }
  [[nodiscard]] int channels() const { return pcm_.channels; }
  [[nodiscard]] double currentTime() const;
  void setCurrentTime(double seconds);
  [[nodiscard]] bool isPlaying() const { return playing_; }

  // False while the session is interrupted.
  bool play();
  void pause();
  // Stops and goes back to the start; no finish is reported.
  void stop();

  // Called every `interval` seconds of playing with the current time; 0 switches it off.
  void setProgressHandler(double interval, std::function<void(double seconds)> handler);
  // At the end of the file (true: played to its end).
  std::function<void(bool successfully)> onFinished;
  std::function<void()> onInterrupted;

 private:
  struct Passkey {};

 public:
  AudioPlayer(Passkey, QString url, AudioPcm pcm);

 private:
  static std::shared_ptr<AudioPlayer> make(QString url, AudioPcm pcm);
  void render();  // sends what has played since the last call to the output
  void finish();
  void halt(bool completed);
  void scheduleFinish();
  void startTicks();

  QString url_;
  AudioPcm pcm_;
  bool playing_ = false;
  double position_ = 0;    // seconds, while paused
  double startedAt_ = 0;   // clock time matching position_ while playing
  long long renderedFrame_ = 0;
  std::shared_ptr<AudioOutput> output_;
  int play_ = -1;
  unsigned long long finishTask_ = 0;
  double progressInterval_ = 0;
  std::function<void(double)> progress_;
  std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace media
