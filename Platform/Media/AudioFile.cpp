#include "Platform/Media/AudioFile.h"

#include "Platform/Media/MediaCodecs.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstring>
#include <variant>

namespace media {

namespace {

// Uncompressed AIFF and WAV are read here, without the codec module: the interface's own sounds are such files,
// and the first of them plays before the first frame, when opening the module (FFmpeg and a hundred libraries)
// would cost more than the rest of the start. The results are the codec path's to the sample: the file's rate
// and channels, samples scaled as FFmpeg scales them, a file cut short refused by the same rule.

constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 384000;

// The file is not uncompressed PCM of a kind read here: the codec module reads it.
struct NotPcm {};
using Native = std::variant<NotPcm, AudioPcm, fnd::Error>;

class Reader {
 public:
  Reader(const QByteArray& bytes, qsizetype from, qsizetype to) : data_(bytes.constData()), at_(from), end_(to) {}
  [[nodiscard]] bool has(qsizetype count) const { return count >= 0 && end_ - at_ >= count; }
  [[nodiscard]] qsizetype at() const { return at_; }
  [[nodiscard]] qsizetype left() const { return end_ - at_; }
  void skip(qsizetype count) { at_ += std::min(count, end_ - at_); }
  [[nodiscard]] bool tag(const char (&four)[5]) const { return has(4) && std::memcmp(data_ + at_, four, 4) == 0; }
  [[nodiscard]] QByteArray take(qsizetype count) {
    const QByteArray part(data_ + at_, count);
    at_ += count;
    return part;
  }
  // Unsigned, of `count` bytes, big- or little-endian; the caller has checked has(count).
  std::uint64_t read(int count, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      const auto byte = static_cast<std::uint8_t>(data_[at_ + (bigEndian ? i : count - 1 - i)]);
      value = (value << 8) | byte;
    }
    at_ += count;
    return value;
  }

 private:
  const char* data_;
  qsizetype at_;
  qsizetype end_;
};

struct Layout {
  int sampleRate = 0;
  int channels = 0;
  int bits = 0;
  bool bigEndian = false;
  bool unsignedBytes = false;  // WAV's 8-bit samples are unsigned, AIFF's signed
};

fnd::Error formatError(const QString& what, const QString& path) {
  return makeError(kErrorFormat, QStringLiteral("%1 in %2").arg(what, path));
}

// The samples of `frames` whole frames from `at`, as floats in FFmpeg's scale (a sample over 2^(bits-1)).
AudioPcm samples(const QByteArray& bytes, qsizetype at, long long frames, const Layout& layout) {
  AudioPcm pcm{layout.sampleRate, layout.channels, {}};
  const int width = layout.bits / 8;
  const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(layout.channels);
  pcm.samples.resize(count);
  const float scale = 1.0F / static_cast<float>(1ULL << (layout.bits - 1));
  const std::uint64_t sign = 1ULL << (layout.bits - 1);
  Reader reader(bytes, at, bytes.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t raw = reader.read(width, layout.bigEndian);
    const long long value = layout.unsignedBytes ? static_cast<long long>(raw) - 128
                                                 : static_cast<long long>(raw ^ sign) - static_cast<long long>(sign);
    pcm.samples[i] = static_cast<float>(value) * scale;
  }
  return pcm;
}

// The sound from the data's bytes: `declared` frames as the header says (0: as many as the data holds), refused
// when the data holds noticeably fewer, as the codec path refuses a file cut short.
Native finish(const QString& path, const QByteArray& bytes, qsizetype dataAt, qsizetype dataBytes, long long declared,
              const Layout& layout, const InputLimits& limits) {
  if (layout.sampleRate <= 0 || layout.sampleRate > kMaxSampleRate || layout.channels <= 0 ||
      layout.channels > kMaxChannels) {
    return formatError(QStringLiteral("implausible audio stream"), path);
  }
  const long long frameBytes = static_cast<long long>(layout.channels) * (layout.bits / 8);
  const long long held = std::min<long long>(dataBytes, bytes.size() - dataAt) / frameBytes;
  const long long expected = declared > 0 ? declared : dataBytes / frameBytes;
  const double expectedSeconds = static_cast<double>(expected) / layout.sampleRate;
  if (isCutShort(static_cast<double>(held) / layout.sampleRate, expectedSeconds)) {
    return makeError(kErrorDecode, QStringLiteral("truncated audio in %1").arg(path));
  }
  const long long frames = std::min(held, expected);
  if (frames <= 0) {
    return makeError(kErrorDecode, QStringLiteral("no audio decoded from %1").arg(path));
  }
  if (static_cast<double>(frames) / layout.sampleRate > limits.maxMediaSeconds) {
    return makeError(kErrorTooLarge, QStringLiteral("audio too long: %1").arg(path));
  }
  return samples(bytes, dataAt, frames, layout);
}

bool usableBits(std::uint64_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// RIFF WAVE with linear PCM ('fmt ' format 1); chunks in any order, each padded to an even size.
Native wav(const QString& path, const QByteArray& bytes, const InputLimits& limits) {
  Reader reader(bytes, 12, bytes.size());
  std::optional<Layout> layout;
  qsizetype dataAt = -1;
  qsizetype dataBytes = 0;
  while (reader.has(8)) {
    const bool isFormat = reader.tag("fmt ");
    const bool isData = reader.tag("data");
    reader.skip(4);
    const auto size = static_cast<qsizetype>(reader.read(4, false));
    if (isFormat && !layout) {
      if (size < 16 || !reader.has(16)) {
        return formatError(QStringLiteral("damaged WAV format"), path);
      }
      const auto tag = reader.read(2, false);
      Layout l;
      l.channels = static_cast<int>(reader.read(2, false));
      l.sampleRate = static_cast<int>(std::min<std::uint64_t>(reader.read(4, false), kMaxSampleRate + 1));
      reader.skip(6);  // byte rate and block alignment follow from the rest
      const auto bits = reader.read(2, false);
      if (tag != 1 || !usableBits(bits)) {
        return NotPcm{};
      }
      l.bits = static_cast<int>(bits);
      l.unsignedBytes = l.bits == 8;
      layout = l;
      reader.skip(size - 16 + (size & 1));
    } else if (isData && dataAt < 0) {
      dataAt = reader.at();
      dataBytes = size;
      if (size >= reader.left()) {
        break;  // the last chunk, or cut short: nothing after it to find
      }
      reader.skip(size + (size & 1));
    } else {
      reader.skip(size + (size & 1));
    }
  }
  if (!layout) {
    return formatError(QStringLiteral("no WAV format"), path);
  }
  if (dataAt < 0) {
    return formatError(QStringLiteral("no WAV data"), path);
  }
  return finish(path, bytes, dataAt, dataBytes, 0, *layout, limits);
}

// The 80-bit extended float of AIFF's rate, rounded to a whole number of hertz; 0 for what no rate can be.
int extendedRate(Reader& reader) {
  const auto exponent = static_cast<int>(reader.read(2, true));
  const std::uint64_t mantissa = reader.read(8, true);
  if ((exponent & 0x8000) != 0) {
    return 0;
  }
  const int shift = exponent - 16383 - 63;
  if (shift >= 0 || shift < -63) {
    return 0;  // a rate of 2^64 or more, or below one hertz
  }
  const std::uint64_t rate = (mantissa >> -shift) + ((mantissa >> (-shift - 1)) & 1);
  return static_cast<int>(std::min<std::uint64_t>(rate, kMaxSampleRate + 1));
}

// AIFF, and AIFF-C left uncompressed ('NONE', or 'sowt': 16-bit little-endian).
Native aiff(const QString& path, const QByteArray& bytes, bool compressed, const InputLimits& limits) {
  Reader reader(bytes, 12, bytes.size());
  std::optional<Layout> layout;
  long long declared = 0;
  qsizetype dataAt = -1;
  qsizetype dataBytes = 0;
  while (reader.has(8)) {
    const bool isCommon = reader.tag("COMM");
    const bool isSound = reader.tag("SSND");
    reader.skip(4);
    const auto size = static_cast<qsizetype>(reader.read(4, true));
    const qsizetype next = reader.at() + size + (size & 1);
    if (isCommon && !layout) {
      const qsizetype need = compressed ? 22 : 18;
      if (size < need || !reader.has(need)) {
        return formatError(QStringLiteral("damaged AIFF header"), path);
      }
      Layout l;
      l.channels = static_cast<int>(reader.read(2, true));
      declared = static_cast<long long>(reader.read(4, true));
      const auto bits = reader.read(2, true);
      l.sampleRate = extendedRate(reader);
      l.bigEndian = true;
      if (compressed) {
        const QByteArray kind = reader.take(4);
        l.bigEndian = kind == "NONE";
        if (!(l.bigEndian || (kind == "sowt" && bits == 16))) {
          return NotPcm{};
        }
      }
      if (!usableBits(bits)) {
        return NotPcm{};
      }
      l.bits = static_cast<int>(bits);
      layout = l;
    } else if (isSound && dataAt < 0) {
      if (size < 8 || !reader.has(8)) {
        return formatError(QStringLiteral("damaged AIFF sound"), path);
      }
      const auto offset = static_cast<qsizetype>(reader.read(4, true));
      reader.skip(4);  // block size: no alignment is asked of a reader
      if (offset > size - 8) {
        return formatError(QStringLiteral("damaged AIFF sound"), path);
      }
      dataAt = reader.at() + offset;
      dataBytes = size - 8 - offset;
    }
    if (next > bytes.size()) {
      break;
    }
    reader = Reader(bytes, next, bytes.size());
  }
  if (!layout) {
    return formatError(QStringLiteral("no AIFF header"), path);
  }
  if (dataAt < 0) {
    return formatError(QStringLiteral("no AIFF sound"), path);
  }
  return finish(path, bytes, std::min(dataAt, bytes.size()), dataBytes, declared, *layout, limits);
}

Native decodeNative(const QString& path, const InputLimits& limits) {
  const QFileInfo info(path);
  // Only regular files: a device or a pipe named by a hostile path could be read forever.
  if (path.isEmpty() || !info.exists() || !info.isFile()) {
    return makeError(kErrorOpen, QStringLiteral("not a media file: %1").arg(path));
  }
  if (info.size() > limits.maxFileBytes) {
    return makeError(kErrorTooLarge, QStringLiteral("media file too large (%1 bytes): %2").arg(info.size()).arg(path));
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return makeError(kErrorOpen, QStringLiteral("cannot open %1").arg(path));
  }
  const QByteArray head = file.peek(12);
  const bool isWav = head.startsWith("RIFF") && head.mid(8) == "WAVE";
  const bool isAiff = head.startsWith("FORM") && head.mid(8) == "AIFF";
  const bool isAiffC = head.startsWith("FORM") && head.mid(8) == "AIFC";
  if (!isWav && !isAiff && !isAiffC) {
    return NotPcm{};
  }
  const QByteArray bytes = file.read(info.size());  // what was measured against the limit, if it grew since
  return isWav ? wav(path, bytes, limits) : aiff(path, bytes, isAiffC, limits);
}

}  // namespace

std::optional<AudioInfo> AudioFile::probe(const QString& path, fnd::Error* error, const InputLimits& limits) {
  const MediaCodecs* codecs = audioCodecs(error);
  return codecs ? codecs->probeAudio(path, error, limits) : std::nullopt;
}

std::optional<AudioPcm> AudioFile::decode(const QString& path, fnd::Error* error, int channels,
                                          const InputLimits& limits) {
  Native native = decodeNative(path, limits);
  if (auto* failure = std::get_if<fnd::Error>(&native)) {
    if (error != nullptr) {
      *error = std::move(*failure);
    }
    return std::nullopt;
  }
  if (auto* pcm = std::get_if<AudioPcm>(&native)) {
    const int wanted = channels > 0 ? std::min(channels, kMaxChannels) : pcm->channels;
    // Mixing is the codec module's, as it is for every other file.
    return wanted == pcm->channels ? std::optional<AudioPcm>(std::move(*pcm))
                                   : resample(*pcm, pcm->sampleRate, wanted, error);
  }
  const MediaCodecs* codecs = audioCodecs(error);
  return codecs ? codecs->decodeAudio(path, error, channels, limits) : std::nullopt;
}

std::optional<AudioEncodeResult> AudioFile::write(const QString& path, const AudioPcm& pcm,
                                                  const AudioEncodeSettings& settings, fnd::Error* error) {
  const MediaCodecs* codecs = audioCodecs(error);
  return codecs ? codecs->writeAudio(path, pcm, settings, error) : std::nullopt;
}

std::optional<AudioPcm> AudioFile::resample(const AudioPcm& pcm, int sampleRate, int channels, fnd::Error* error) {
  if (pcm.sampleRate == sampleRate && pcm.channels == channels) {
    return pcm;
  }
  const MediaCodecs* codecs = audioCodecs(error);
  return codecs ? codecs->resampleAudio(pcm, sampleRate, channels, error) : std::nullopt;
}

}  // namespace media
