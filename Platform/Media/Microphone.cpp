#include "Platform/Media/Microphone.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace media {
namespace {

class SilenceSource final : public MicrophoneSource {
 public:
  void read(float* out, long long frames, int /*sampleRate*/) override { std::fill_n(out, frames, 0.0f); }
};

class ToneSource final : public MicrophoneSource {
 public:
  ToneSource(double frequency, double amplitude) : frequency_(frequency), amplitude_(amplitude) {}
  void read(float* out, long long frames, int sampleRate) override {
    // The phase carries on from read to read, so the tone has no clicks between reads.
    const double step = 2 * std::numbers::pi * frequency_ / sampleRate;
    for (long long i = 0; i < frames; ++i) {
      out[i] = static_cast<float>(amplitude_ * std::sin(phase_));
      phase_ = std::fmod(phase_ + step, 2 * std::numbers::pi);
    }
  }

 private:
  double frequency_;
  double amplitude_;
  double phase_ = 0;
};

class SamplesSource final : public MicrophoneSource {
 public:
  explicit SamplesSource(AudioPcm pcm) : original_(std::move(pcm)) {}
  void read(float* out, long long frames, int sampleRate) override {
    auto it = atRate_.find(sampleRate);
    if (it == atRate_.end()) {
      auto converted = AudioFile::resample(original_, sampleRate, 1);
      it = atRate_.emplace(sampleRate, converted ? std::move(converted->samples) : std::vector<float>()).first;
      // Continue at the same moment of the sound, whichever rate the next reader uses.
      position_ = static_cast<long long>(std::llround(seconds_ * sampleRate));
    }
    const auto& data = it->second;
    const long long available = std::max(0LL, static_cast<long long>(data.size()) - position_);
    const long long taken = std::min(frames, available);
    std::copy_n(data.begin() + position_, taken, out);
    std::fill_n(out + taken, frames - taken, 0.0f);
    position_ += frames;
    seconds_ = static_cast<double>(position_) / sampleRate;
  }

 private:
  AudioPcm original_;
  std::map<int, std::vector<float>> atRate_;
  long long position_ = 0;
  double seconds_ = 0;
};

}  // namespace

Microphone::Microphone() : source_(silence()) {}

Microphone& Microphone::shared() {
  static Microphone microphone;
  return microphone;
}

std::shared_ptr<MicrophoneSource> Microphone::silence() { return std::make_shared<SilenceSource>(); }

std::shared_ptr<MicrophoneSource> Microphone::tone(double frequency, double amplitude) {
  return std::make_shared<ToneSource>(frequency, amplitude);
}

std::shared_ptr<MicrophoneSource> Microphone::file(const QString& path, fnd::Error* error) {
  auto pcm = AudioFile::decode(path, error, 1);
  if (!pcm) {
    return nullptr;
  }
  return samples(std::move(*pcm));
}

std::shared_ptr<MicrophoneSource> Microphone::samples(AudioPcm pcm) {
  return std::make_shared<SamplesSource>(std::move(pcm));
}

void Microphone::setSource(std::shared_ptr<MicrophoneSource> source) { source_ = source ? std::move(source) : silence(); }

bool Microphone::acquire() {
  if (inUse_ || !available_) {
    return false;
  }
  inUse_ = true;
  return true;
}

void Microphone::read(float* out, long long frames, int sampleRate) {
  if (frames > 0) {
    source_->read(out, frames, sampleRate);
  }
}

void Microphone::resetForTests() {
  source_ = silence();
  available_ = true;
  inUse_ = false;
}

}  // namespace media
