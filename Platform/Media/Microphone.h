#pragma once

#include "Platform/Media/AudioFile.h"

#include <QString>

#include <memory>

namespace media {

// What the microphone hears. A source is read in order, mono, at whatever rate the recorder asks for.
class MicrophoneSource {
 public:
  virtual ~MicrophoneSource() = default;
  virtual void read(float* out, long long frames, int sampleRate) = 0;
};

// The phone's microphone. There is none on this machine: its sound comes from a scripted source (a tone, a
// file, silence), silence by default. One recorder at a time holds it. Main thread only.
class Microphone final {
 public:
  [[nodiscard]] static Microphone& shared();

  static std::shared_ptr<MicrophoneSource> silence();
  static std::shared_ptr<MicrophoneSource> tone(double frequency, double amplitude = 0.5);
  // A sound file (WAV or anything the layer decodes), heard once and then silence. Unreadable files are an
  // error here, before any recording starts.
  static std::shared_ptr<MicrophoneSource> file(const QString& path, fnd::Error* error = nullptr);
  // Samples given directly (mono, at their rate), heard once and then silence.
  static std::shared_ptr<MicrophoneSource> samples(AudioPcm pcm);

  void setSource(std::shared_ptr<MicrophoneSource> source);
  [[nodiscard]] bool isAvailable() const { return available_; }
  // Test hook: a phone whose microphone is missing or broken.
  void setAvailable(bool available) { available_ = available; }

  [[nodiscard]] bool isInUse() const { return inUse_; }
  bool acquire();
  void release() { inUse_ = false; }
  void read(float* out, long long frames, int sampleRate);

  void resetForTests();

 private:
  Microphone();
  std::shared_ptr<MicrophoneSource> source_;
  bool available_ = true;
  bool inUse_ = false;
};

}  // namespace media
