/*
 * Reads sound from the shared microphone by elapsed time and encodes the whole take at the end.
 * record() acquires the microphone, capture() reads the frames the clock says are due, and pausing
 * adds the segment's length to recordedBefore_, so the next segment follows without a gap. A pause
 * keeps the microphone; stop() and cancel() give it back. Until stop() writes the file, the
 * samples are held in memory as mono at the asked rate.
 */
#include "Platform/Media/AudioRecorder.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/Microphone.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace media {
namespace {

void setError(fnd::Error* out, fnd::Error error) {
  if (out != nullptr) {
    *out = std::move(error);
  }
}

float decibels(double amplitude) {
  // Zero is handled apart because its logarithm is minus infinity. An amplitude of 1 gives 0 dB,
  // 0.1 gives -20 dB.
  return amplitude <= 0 ? AudioRecorder::kSilenceDecibels
                        : std::max(AudioRecorder::kSilenceDecibels, static_cast<float>(20 * std::log10(amplitude)));
}

}  // namespace

AudioRecorder::AudioRecorder(Passkey, QString path, const AudioRecorderSettings& settings)
    : path_(std::move(path)), settings_(settings) {
  pcm_.sampleRate = settings.sampleRate;
  pcm_.channels = 1;  // the microphone is mono; the file gets the asked channel count
}

std::shared_ptr<AudioRecorder> AudioRecorder::create(const QString& path, const AudioRecorderSettings& settings,
                                                     fnd::Error* error) {
  // Checked before anything is registered or acquired; the later conversions between seconds and
  // frames rely on a positive rate.
  if (path.isEmpty() || settings.sampleRate < 1000 || settings.sampleRate > 192000 || settings.channels < 1 ||
      settings.channels > 2) {
    setError(error, makeError(kErrorUnsupported, QStringLiteral("unsupported recording settings")));
    return nullptr;
  }
  auto recorder = std::make_shared<AudioRecorder>(Passkey{}, path, settings);
  std::weak_ptr<AudioRecorder> weak = recorder;
  fnd::NotificationCenter::defaultCenter().addObserver(
      recorder, AudioSession::kInterruptionNotification, [weak](const fnd::Notification& note) {
        const auto self = weak.lock();
        if (self && note.userInfo().value(AudioSession::kInterruptionTypeKey).toInt() == 1) {
          self->interrupted();
        }
      });
  return recorder;
}

AudioRecorder::~AudioRecorder() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  // stop() and cancel() clear the flag, so one acquire is matched by one release.
  if (holdsMicrophone_) {
    Microphone::shared().release();
  }
}

bool AudioRecorder::record(fnd::Error* error) {
  if (recording_) {
    return true;
  }
  if (!AudioSession::shared().canRecord()) {
    setError(error, makeError(kErrorNotPermitted, QStringLiteral("the audio session does not allow recording")));
    return false;
  }
  // A resumed recording still holds the microphone from before the pause and must not acquire it
  // twice.
  if (!holdsMicrophone_) {
    if (!Microphone::shared().acquire()) {
      setError(error, makeError(kErrorBusy, Microphone::shared().isAvailable()
                                                ? QStringLiteral("the microphone is in use")
                                                : QStringLiteral("no microphone")));
      return false;
    }
    holdsMicrophone_ = true;
  }
  recording_ = true;
  resumedAt_ = fnd::Clock::now();
  return true;
}

double AudioRecorder::currentTime() const {
  // A clock set back counts as no time passed, so the current segment never shortens the
  // recording.
  return recordedBefore_ + (recording_ ? std::max(0.0, fnd::Clock::now() - resumedAt_) : 0.0);
}

void AudioRecorder::capture() {
  if (!recording_) {
    return;
  }
  // The nearest frame: the clock's seconds since 1970 carry rounding of about 1e-7 s per step.
  const auto due = std::llround(currentTime() * settings_.sampleRate);
  const long long have = pcm_.frameCount();
  // At 44100 Hz, 0.5 s makes 22050 frames due; with 22000 held, 50 are read.
  if (due > have) {
    pcm_.samples.resize(static_cast<std::size_t>(due));
    // The pointer is taken after resize(), which may move the buffer. With one channel, the frame
    // count is also the sample offset.
    Microphone::shared().read(pcm_.samples.data() + have, due - have, settings_.sampleRate);
  }
}

void AudioRecorder::endCapture() {
  // The last stretch must be read while recording_ is still true, as capture() does nothing
  // afterwards.
  capture();
  if (recording_) {
    recordedBefore_ += std::max(0.0, fnd::Clock::now() - resumedAt_);
    recording_ = false;
  }
}

void AudioRecorder::pause() { endCapture(); }

void AudioRecorder::interrupted() {
  // An interruption during a pause changes nothing and isn't reported.
  if (!recording_) {
    return;
  }
  pause();
  if (onInterrupted) {
    onInterrupted();
  }
}

std::optional<AudioEncodeResult> AudioRecorder::stop(fnd::Error* error) {
  endCapture();
  if (holdsMicrophone_) {
    Microphone::shared().release();
    holdsMicrophone_ = false;
  }
  const double seconds = pcm_.duration();
  // The frame count is tested as well, since an empty take would pass a minimum of 0. A file
  // already at the path is removed too.
  if (seconds < settings_.minimumDuration || pcm_.frameCount() == 0) {
    QFile::remove(path_);
    setError(error, makeError(kErrorTooShort, QStringLiteral("recording too short (%1 s, at least %2 s)")
                                                  .arg(seconds, 0, 'f', 2)
                                                  .arg(settings_.minimumDuration, 0, 'f', 2)));
    return std::nullopt;
  }
  AudioEncodeSettings encode;
  encode.format = settings_.format;
  encode.sampleRate = settings_.sampleRate;
  encode.channels = settings_.channels;
  encode.bitRate = settings_.bitRate;
  auto result = AudioFile::write(path_, pcm_, encode, error);
  // Samples and recordedBefore_ are reset together: capture() compares the time with the frames
  // held, and old seconds without their samples would make it read them again.
  pcm_.samples.clear();
  recordedBefore_ = 0;
  return result;
}

void AudioRecorder::cancel() {
  endCapture();
  if (holdsMicrophone_) {
    Microphone::shared().release();
    holdsMicrophone_ = false;
  }
  pcm_.samples.clear();
  recordedBefore_ = 0;
}

bool AudioRecorder::deleteRecording() {
  if (recording_) {
    return false;
  }
  return QFile::remove(path_);
}

void AudioRecorder::updateMeters() {
  if (!metering_) {
    return;
  }
  // Brings the samples up to the present, so the meters work without another call driving the
  // capture.
  capture();
  const long long end = pcm_.frameCount();
  if (end <= meterFrom_) {
    average_ = peak_ = kSilenceDecibels;
    return;
  }
  double sumSquares = 0;
  double peak = 0;
  for (long long i = meterFrom_; i < end; ++i) {
    const double v = pcm_.samples[static_cast<std::size_t>(i)];
    sumSquares += v * v;
    peak = std::max(peak, std::abs(v));
  }
  // Samples of 0.5 and -0.5 have an RMS of 0.5, about -6 dB, and the same peak.
  average_ = decibels(std::sqrt(sumSquares / static_cast<double>(end - meterFrom_)));
  peak_ = decibels(peak);
  meterFrom_ = end;
}

// -60 dB and below give 0, -30 dB gives 0.5 and 0 dB gives 1.
float AudioRecorder::level() const { return std::clamp((average_ + 60.0f) / 60.0f, 0.0f, 1.0f); }

}  // namespace media
