/*
 * Plays decoded sound against the clock: while playing, the position is the clock time minus
 * startedAt_, and render() turns the time that has passed into samples for the output. play()
 * opens a play on the current output, schedules the finish on the main run loop and starts the
 * progress timer; pause(), stop() and finish() go through halt(), which undoes all three. The run
 * loop, timer and notification callbacks hold the player weakly, so waiting for one doesn't keep
 * it alive.
 */
#include "Platform/Media/AudioPlayer.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/AudioSession.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace media {

AudioPlayer::AudioPlayer(Passkey, QString url, AudioPcm pcm) : url_(std::move(url)), pcm_(std::move(pcm)) {}

std::shared_ptr<AudioPlayer> AudioPlayer::make(QString url, AudioPcm pcm) {
  auto player = std::make_shared<AudioPlayer>(Passkey{}, std::move(url), std::move(pcm));
  // Observing starts here and not in the constructor, since a weak pointer needs a shared_ptr that
  // already owns the player.
  std::weak_ptr<AudioPlayer> weak = player;
  fnd::NotificationCenter::defaultCenter().addObserver(
      player, AudioSession::kInterruptionNotification, [weak](const fnd::Notification& note) {
        const auto self = weak.lock();
        // beginInterruption() posts type 1. The 0 posted at its end is ignored, so the player
        // stays paused until play() is called again.
        if (self && self->playing_ && note.userInfo().value(AudioSession::kInterruptionTypeKey).toInt() == 1) {
          self->pause();
          if (self->onInterrupted) {
            self->onInterrupted();
          }
        }
      });
  return player;
}

std::shared_ptr<AudioPlayer> AudioPlayer::fromFile(const QString& path, fnd::Error* error, const InputLimits& limits) {
  auto pcm = AudioFile::decode(path, error, 0, limits);
  if (!pcm) {
    return nullptr;
  }
  return make(fnd::URL::fileURLWithPath(path).absoluteString(), std::move(*pcm));
}

std::shared_ptr<AudioPlayer> AudioPlayer::fromData(const QByteArray& data, fnd::Error* error, const InputLimits& limits) {
  if (data.size() > limits.maxFileBytes) {
    if (error != nullptr) {
      *error = makeError(kErrorTooLarge, QStringLiteral("sound data too large (%1 bytes)").arg(data.size()));
    }
    return nullptr;
  }
  TemporaryFile file(uniqueTemporaryPath(QStringLiteral("play"), QString()));
  QSaveFile out(file.path());
  // A short write counts as a failure too, and the bytes reach the path only with commit(), so
  // decode() never sees half of them.
  if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
    if (error != nullptr) {
      *error = makeError(kErrorOpen, QStringLiteral("cannot keep the sound data"));
    }
    return nullptr;
  }
  auto pcm = AudioFile::decode(file.path(), error, 0, limits);
  if (!pcm) {
    return nullptr;
  }
  return make(QString(), std::move(*pcm));
}

AudioPlayer::~AudioPlayer() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  if (finishTask_ != 0) {
    fnd::RunLoop::main().cancel(finishTask_);
  }
  if (timer_) {
    timer_->invalidate();
  }
  // A player dropped while playing ends its play as not completed. After halt() output_ is null,
  // so no play is ended twice.
  if (output_ && play_ >= 0) {
    output_->end(play_, false);
  }
}

double AudioPlayer::currentTime() const {
  if (!playing_) {
    return position_;
  }
  // The finish task may run a little late: 2.1 s after the start of a 2 s sound this still gives
  // 2.0.
  return std::clamp(fnd::Clock::now() - startedAt_, 0.0, duration());
}

void AudioPlayer::setCurrentTime(double seconds) {
  // Sound played up to the old position has to go out before renderedFrame_ jumps, or that stretch
  // would be lost to the output.
  render();
  position_ = std::clamp(seconds, 0.0, duration());
  renderedFrame_ = static_cast<long long>(std::llround(position_ * pcm_.sampleRate));
  if (playing_) {
    // The start is moved so that the clock difference equals the new position: a seek to 3 s at
    // clock 100 gives 97, and a 10 s sound then finishes at 107.
    startedAt_ = fnd::Clock::now() - position_;
    scheduleFinish();
  }
}

bool AudioPlayer::play() {
  if (playing_) {
    return true;
  }
  if (AudioSession::shared().isInterrupted()) {
    return false;
  }
  // A position at the very end, as a seek can leave it, starts over instead of finishing at once.
  if (position_ >= duration()) {
    position_ = 0;
  }
  output_ = AudioOutput::current();
  play_ = output_->begin(url_, pcm_.sampleRate, pcm_.channels, AudioSession::shared().route());
  renderedFrame_ = static_cast<long long>(std::llround(position_ * pcm_.sampleRate));
  playing_ = true;
  startedAt_ = fnd::Clock::now() - position_;
  scheduleFinish();
  startTicks();
  return true;
}

void AudioPlayer::scheduleFinish() {
  if (finishTask_ != 0) {
    // A seek moves the end, so the earlier task is dropped and only one finish is pending.
    fnd::RunLoop::main().cancel(finishTask_);
  }
  std::weak_ptr<AudioPlayer> weak = weak_from_this();
  finishTask_ = fnd::RunLoop::main().schedule(startedAt_ + duration(), [weak] {
    if (const auto self = weak.lock()) {
      // Cleared first, so that halt() doesn't cancel the task that is running.
      self->finishTask_ = 0;
      self->finish();
    }
  });
}

void AudioPlayer::startTicks() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  // A handler set while paused gets no timer yet; play() calls this again and uses the stored
  // interval.
  if (!playing_ || progressInterval_ <= 0) {
    return;
  }
  std::weak_ptr<AudioPlayer> weak = weak_from_this();
  timer_ = fnd::Timer::scheduledTimer(progressInterval_, true, [weak](fnd::Timer&) {
    const auto self = weak.lock();
    if (!self || !self->playing_) {
      return;
    }
    self->render();
    if (self->progress_) {
      self->progress_(self->currentTime());
    }
  });
}

void AudioPlayer::setProgressHandler(double interval, std::function<void(double)> handler) {
  progressInterval_ = handler ? interval : 0;
  progress_ = std::move(handler);
  startTicks();
}

void AudioPlayer::render() {
  if (!playing_ || !output_ || play_ < 0) {
    return;
  }
  // Sends only the frames due since the last call: at 8000 Hz, 0.5 s makes 4000 due, and with 3200
  // already sent 800 go out.
  const long long upTo = std::min(pcm_.frameCount(), static_cast<long long>(std::llround(currentTime() * pcm_.sampleRate)));
  if (upTo > renderedFrame_) {
    output_->write(play_, pcm_.samples.data() + renderedFrame_ * pcm_.channels, upTo - renderedFrame_);
    renderedFrame_ = upTo;
  }
}

void AudioPlayer::halt(bool completed) {
  // Both this and currentTime() depend on playing_ still being true: afterwards render() would
  // send nothing, and currentTime() would return the old position_.
  render();
  position_ = currentTime();
  playing_ = false;
  if (finishTask_ != 0) {
    fnd::RunLoop::main().cancel(finishTask_);
    finishTask_ = 0;
  }
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  if (output_ && play_ >= 0) {
    output_->end(play_, completed);
  }
  play_ = -1;
  output_.reset();
}

void AudioPlayer::pause() {
  if (playing_) {
    halt(false);
  }
}

void AudioPlayer::stop() {
  pause();
  position_ = 0;
}

void AudioPlayer::finish() {
  if (!playing_) {
    return;
  }
  halt(true);
  position_ = 0;  // a finished player starts from the beginning next time
  if (onFinished) {
    // Held alive through its own callback, which may drop the last reference.
    const auto self = shared_from_this();
    onFinished(true);
  }
}

}  // namespace media
