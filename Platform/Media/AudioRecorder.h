#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Media/AudioFile.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace media {

struct AudioRecorderSettings {
  AudioFileFormat format = AudioFileFormat::AacM4a;
  int sampleRate = 44100;  // captured at this rate; the file gets the nearest its encoder accepts
  int channels = 1;
  int bitRate = 0;  // 0: the encoder's default
  // A recording shorter than this ends in kErrorTooShort and leaves no file.
  double minimumDuration = 0;
};

// Records from the shared microphone into a file. Capture follows fnd::Clock: a recording of n seconds of
// (virtual) time holds n seconds of the microphone's sound, read as time passes, so a meter works during the
// recording. The file is written when the recording stops. Needs an active session in a recording category.
// An interruption pauses the recording and calls onInterrupted. Main thread only.
class AudioRecorder final : public std::enable_shared_from_this<AudioRecorder> {
 public:
  static std::shared_ptr<AudioRecorder> create(const QString& path, const AudioRecorderSettings& settings,
                                               fnd::Error* error = nullptr);
  ~AudioRecorder();
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  // Starts or resumes.
  bool record(fnd::Error* error = nullptr);
  void pause();
  // Ends the recording and writes the file; what the file became (rate, channels, bit rate, duration).
  std::optional<AudioEncodeResult> stop(fnd::Error* error = nullptr);
  // Ends the recording without writing anything.
  void cancel();
  bool deleteRecording();

  [[nodiscard]] bool isRecording() const { return recording_; }
  // Seconds recorded so far.
  [[nodiscard]] double currentTime() const;
  [[nodiscard]] const QString& path() const { return path_; }
  [[nodiscard]] const AudioRecorderSettings& settings() const { return settings_; }

  // Meters over the sound captured since the previous updateMeters(): power in decibels, -160 (silence) to 0
  // (full scale), the average as RMS; and the average as a level from 0 to 1 over the top 60 dB.
  void setMeteringEnabled(bool enabled) { metering_ = enabled; }
  void updateMeters();
  [[nodiscard]] float averagePower() const { return average_; }
  [[nodiscard]] float peakPower() const { return peak_; }
  [[nodiscard]] float level() const;

  std::function<void()> onInterrupted;

  static constexpr float kSilenceDecibels = -160.0f;

 private:
  struct Passkey {};

 public:
  AudioRecorder(Passkey, QString path, const AudioRecorderSettings& settings);

 private:
  void capture();
  void endCapture();
  void interrupted();

  QString path_;
  AudioRecorderSettings settings_;
  AudioPcm pcm_;
  bool recording_ = false;
  double resumedAt_ = 0;
  double recordedBefore_ = 0;  // seconds of the segments before the current one
  long long meterFrom_ = 0;
  bool metering_ = false;
  float average_ = kSilenceDecibels;
  float peak_ = kSilenceDecibels;
  bool holdsMicrophone_ = false;
};

}  // namespace media
