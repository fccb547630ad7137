// Converting 60 s of recorded speech-like audio (a voice of harmonics with syllables and pauses) to AAC in an
// .m4a with the AAC converter: decoding the recording and encoding it anew, as the voice recorder does after
// each recording. Two recordings: the notes' raw voice (AAC, 4 kHz asked, 7350 Hz in the file) and a 44.1 kHz
// mono WAV. Goal: at least 50x faster than real time; the "realtime" counter is seconds of audio per second.

#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/AacConverter.h"
#include "Platform/Media/AudioFile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace {

constexpr double kSeconds = 60.0;

media::AudioPcm speechLike(int rate) {
  media::AudioPcm pcm{rate, 1, {}};
  const auto frames = static_cast<long long>(kSeconds * rate);
  pcm.samples.resize(static_cast<std::size_t>(frames));
  for (long long i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double pitch = 140 + 30 * std::sin(2 * std::numbers::pi * 0.3 * t);  // a voice that rises and falls
    double v = 0;
    for (int h = 1; h <= 6; ++h) {
      v += std::sin(2 * std::numbers::pi * pitch * h * t) / h;
    }
    const double syllable = std::pow(std::sin(std::numbers::pi * 4 * t), 2);  // four syllables a second
    const double phrase = std::fmod(t, 5.0) < 4.0 ? 1.0 : 0.0;                // a pause every five seconds
    pcm.samples[static_cast<std::size_t>(i)] = static_cast<float>(0.3 * v * syllable * phrase);
  }
  return pcm;
}

void convert(benchmark::State& state, media::AudioFileFormat format, int rate) {
  QTemporaryDir sandbox;
  fnd::Sandbox::setRoot(sandbox.path());
  const QString source = sandbox.path() + QStringLiteral("/tmp/audiotempfile");
  const QString destination = sandbox.path() + QStringLiteral("/tmp/converted.m4a");
  if (!media::AudioFile::write(source, speechLike(rate), {format, rate, 1, 0})) {
    state.SkipWithError("cannot write the recording");
    return;
  }
  for (auto _ : state) {
    fnd::Error error;
    if (!media::AacConverter::convert(source, destination, &error)) {
      state.SkipWithError(error.localizedDescription().toUtf8().constData());
      return;
    }
  }
  state.counters["realtime"] = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_ConvertRecordedVoiceToAac(benchmark::State& state) { convert(state, media::AudioFileFormat::AacM4a, 4000); }
void BM_ConvertWav44kToAac(benchmark::State& state) { convert(state, media::AudioFileFormat::Wav, 44100); }

BENCHMARK(BM_ConvertRecordedVoiceToAac)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertWav44kToAac)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
