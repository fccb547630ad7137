#pragma once

#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/Microphone.h"
#include "tests/support/TestCase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korrintest::audio {

// A pure tone, the same on every channel.
inline media::AudioPcm tone(double frequency, double seconds, int sampleRate = 44100, int channels = 1,
                            double amplitude = 0.5) {
  media::AudioPcm pcm{sampleRate, channels, {}};
  const auto frames = static_cast<long long>(std::llround(seconds * sampleRate));
  pcm.samples.reserve(static_cast<std::size_t>(frames * channels));
  for (long long i = 0; i < frames; ++i) {
    const auto value = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate));
    for (int c = 0; c < channels; ++c) {
      pcm.samples.push_back(value);
    }
  }
  return pcm;
}

// Power of one frequency in the first channel (Goertzel), over frames [from, from + count).
inline double powerAt(const media::AudioPcm& pcm, double frequency, long long from, long long count) {
  const double w = 2 * std::numbers::pi * frequency / pcm.sampleRate;
  const double coefficient = 2 * std::cos(w);
  double s1 = 0;
  double s2 = 0;
  for (long long i = from; i < from + count && i < pcm.frameCount(); ++i) {
    const double s0 = pcm.samples[static_cast<std::size_t>(i * pcm.channels)] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The strongest frequency between 50 Hz and 2 kHz over half a second from the middle of the clip (an
// encoder's priming and the last frame's padding stay out of it): a coarse scan, then 0.5 Hz steps around it.
inline double dominantFrequency(const media::AudioPcm& pcm) {
  const long long from = pcm.frameCount() / 4;
  const long long count = std::min<long long>(pcm.frameCount() / 2, pcm.sampleRate / 2);
  auto scan = [&](double low, double high, double step) {
    double best = low;
    double bestPower = -1;
    for (double f = low; f <= high; f += step) {
      const double p = powerAt(pcm, f, from, count);
      if (p > bestPower) {
        bestPower = p;
        best = f;
      }
    }
    return best;
  };
  const double coarse = scan(50, std::min(2000.0, pcm.sampleRate / 2.0 - 10), 5);
  return scan(coarse - 5, coarse + 5, 0.5);
}

// The platform fixture plus the media layer's own process-wide state put back to its start.
class AudioTestCase : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    media::AudioSession::shared().resetForTests();
    media::Microphone::shared().resetForTests();
    output_ = std::make_shared<media::ScriptedAudioOutput>();
    media::AudioOutput::setCurrent(output_);
  }
  void TearDown() override {
    media::AudioOutput::setCurrent(nullptr);
    media::AudioSession::shared().resetForTests();
    media::Microphone::shared().resetForTests();
    TestCase::TearDown();
  }
  static QString tmp(const QString& name) { return fnd::Sandbox::temporaryPath() + QLatin1Char('/') + name; }
  static void startRecordingSession() {
    ASSERT_TRUE(media::AudioSession::shared().setCategory(media::AudioCategory::Record));
    ASSERT_TRUE(media::AudioSession::shared().setActive(true));
  }
  static std::string text(const fnd::Error& error) { return error.localizedDescription().toStdString(); }

  std::shared_ptr<media::ScriptedAudioOutput> output_;
};

}  // namespace korrintest::audio
