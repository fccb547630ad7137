#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Media/MediaSupport.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace media {

// Decoded audio: interleaved float samples in [-1, 1].
struct AudioPcm {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;

  [[nodiscard]] long long frameCount() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
  [[nodiscard]] double duration() const { return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0; }
};

// A file cut short keeps its header's length: sound noticeably shorter than declared (by more than a quarter second
// or a twentieth) is refused, whichever reader decoded it; hearing half a clip and calling it whole would be wrong.
[[nodiscard]] inline bool isCutShort(double heldSeconds, double declaredSeconds) {
  return heldSeconds + std::max(0.25, declaredSeconds * 0.05) < declaredSeconds;
}

enum class AudioFileFormat {
  AacM4a,  // AAC in an MPEG-4 audio file (.m4a): the notes' voice file
  AmrNb,   // AMR narrow band (.amr, "#!AMR\n"): the chat's voice
  Wav,     // 16-bit linear PCM
};

// What a file is asked to be. Zero leaves a value to the encoder's default for the source.
struct AudioEncodeSettings {
  AudioFileFormat format = AudioFileFormat::AacM4a;
  int sampleRate = 0;
  int channels = 0;
  int bitRate = 0;
};

// What a file became: where an encoder refuses an asked value, the nearest it accepts.
struct AudioEncodeResult {
  int sampleRate = 0;
  int channels = 0;
  int bitRate = 0;
  double duration = 0.0;
};

struct AudioInfo {
  QString container;  // FFmpeg's demuxer name ("mov,mp4,m4a,3gp,3g2,mj2", "amr", "wav")
  QString codec;      // "aac", "amrnb", "pcm_s16le"
  int sampleRate = 0;
  int channels = 0;
  long long bitRate = 0;
  double duration = 0.0;  // seconds
};

// Reading and writing audio files. Files are outside input: every failure is an error in kErrorDomain, within
// the limits given. Any thread.
class AudioFile final {
 public:
  [[nodiscard]] static std::optional<AudioInfo> probe(const QString& path, fnd::Error* error = nullptr,
                                                      const InputLimits& limits = {});
  // The whole first audio stream. channels 0 keeps the file's count; 1 mixes down.
  [[nodiscard]] static std::optional<AudioPcm> decode(const QString& path, fnd::Error* error = nullptr,
                                                      int channels = 0, const InputLimits& limits = {});
  // Writes the samples as the settings ask. On failure nothing is left at `path`.
  static std::optional<AudioEncodeResult> write(const QString& path, const AudioPcm& pcm,
                                                const AudioEncodeSettings& settings, fnd::Error* error = nullptr);

  // The samples at another rate and channel count.
  [[nodiscard]] static std::optional<AudioPcm> resample(const AudioPcm& pcm, int sampleRate, int channels,
                                                        fnd::Error* error = nullptr);

  // The rates the AAC encoder accepts, and the one nearest an asked rate (4000 Hz, below the lowest, gives
  // 7350 Hz).
  [[nodiscard]] static std::vector<int> aacSampleRates();
  [[nodiscard]] static int nearestAacSampleRate(int rate);
  // AMR-NB modes by bit rate; the nearest to an asked rate.
  [[nodiscard]] static int nearestAmrBitRate(int bitRate);
  static constexpr int kAmrSampleRate = 8000;
  static constexpr int kAmrFrameSamples = 160;
  // The encoder's modes, by mode number.
  static constexpr std::array<int, 8> kAmrBitRates = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
};

// Inline, as the codec module (which links nothing of the layer) asks them too.
inline std::vector<int> AudioFile::aacSampleRates() {
  // The rates of the MPEG-4 audio sampling frequency table, which is what the AAC encoder accepts.
  return {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
}

inline int AudioFile::nearestAacSampleRate(int rate) {
  const auto rates = aacSampleRates();
  return *std::min_element(rates.begin(), rates.end(),
                           [rate](int a, int b) { return std::abs(a - rate) < std::abs(b - rate); });
}

inline int AudioFile::nearestAmrBitRate(int bitRate) {
  return *std::min_element(kAmrBitRates.begin(), kAmrBitRates.end(),
                           [bitRate](int a, int b) { return std::abs(a - bitRate) < std::abs(b - bitRate); });
}

}  // namespace media
