// Uncompressed AIFF and WAV are read by the layer itself: the same samples as the codec module gives, without
// opening it, and a damaged or hostile header ends in an error of the layer's domain.
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/MediaCodecs.h"
#include "tests/Platform/Media/AudioTestSupport.h"

#include <QFile>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

using korrintest::audio::AudioTestCase;

enum class Kind { Wav, Aiff, AiffNone, AiffSowt };

struct Sound {
  Kind kind;
  int bits;
  int channels;
  int rate = 22050;
  int frames = 2205;
};

void put(QByteArray& out, std::uint64_t value, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    out.append(static_cast<char>((value >> shift) & 0xFF));
  }
}

// A tone, a different one on each channel, with the sample words the format asks for.
QByteArray sampleBytes(const Sound& s, bool bigEndian) {
  QByteArray out;
  const double peak = std::ldexp(1.0, s.bits - 1) - 1;
  for (int i = 0; i < s.frames; ++i) {
    for (int c = 0; c < s.channels; ++c) {
      const auto value = std::llround(0.6 * peak * std::sin(2 * std::numbers::pi * 440 * (c + 1) * i / s.rate));
      const bool unsignedBytes = s.kind == Kind::Wav && s.bits == 8;
      put(out, static_cast<std::uint64_t>(unsignedBytes ? value + 128 : value), s.bits / 8, bigEndian);
    }
  }
  return out;
}

// The rate as AIFF's 80-bit extended float.
QByteArray extended(int rate) {
  int exponent = 16383 + 63;
  auto mantissa = static_cast<std::uint64_t>(rate);
  while ((mantissa & (1ULL << 63)) == 0) {
    mantissa <<= 1;
    --exponent;
  }
  QByteArray out;
  put(out, static_cast<std::uint64_t>(exponent), 2, true);
  put(out, mantissa, 8, true);
  return out;
}

QByteArray chunk(const char* id, const QByteArray& body, bool bigEndian) {
  QByteArray out(id);
  put(out, static_cast<std::uint64_t>(body.size()), 4, bigEndian);
  out += body;
  if (body.size() % 2 != 0) {
    out.append('\0');
  }
  return out;
}

QByteArray file(const Sound& s) {
  QByteArray body;
  if (s.kind == Kind::Wav) {
    QByteArray format;
    put(format, 1, 2, false);
    put(format, static_cast<std::uint64_t>(s.channels), 2, false);
    put(format, static_cast<std::uint64_t>(s.rate), 4, false);
    put(format, static_cast<std::uint64_t>(s.rate * s.channels * s.bits / 8), 4, false);
    put(format, static_cast<std::uint64_t>(s.channels * s.bits / 8), 2, false);
    put(format, static_cast<std::uint64_t>(s.bits), 2, false);
    // A chunk the reader does not know, of odd size, before the data.
    body = QByteArray("WAVE") + chunk("fmt ", format, false) + chunk("LIST", "INFOabc", false) +
           chunk("data", sampleBytes(s, false), false);
    return chunk("RIFF", body, false);
  }
  QByteArray common;
  put(common, static_cast<std::uint64_t>(s.channels), 2, true);
  put(common, static_cast<std::uint64_t>(s.frames), 4, true);
  put(common, static_cast<std::uint64_t>(s.bits), 2, true);
  common += extended(s.rate);
  if (s.kind != Kind::Aiff) {
    common += s.kind == Kind::AiffSowt ? QByteArray("sowt") : QByteArray("NONE");
    common += QByteArray::fromHex("0000");  // the compression's name, an empty Pascal string with its pad
  }
  QByteArray sound;
  put(sound, 4, 4, true);  // offset: four bytes of nothing before the samples
  put(sound, 0, 4, true);
  sound += QByteArray(4, '\0') + sampleBytes(s, s.kind != Kind::AiffSowt);
  body = QByteArray(s.kind == Kind::Aiff ? "AIFF" : "AIFC");
  if (s.kind != Kind::Aiff) {
    body += chunk("FVER", QByteArray::fromHex("a2805140"), true);
  }
  body += chunk("COMM", common, true) + chunk("SSND", sound, true);
  return chunk("FORM", body, true);
}

const char* name(Kind kind) {
  switch (kind) {
    case Kind::Wav: return "wav";
    case Kind::Aiff: return "aiff";
    case Kind::AiffNone: return "aifc NONE";
    case Kind::AiffSowt: return "aifc sowt";
  }
  return "";
}

class AudioPcmFileTest : public AudioTestCase {
 protected:
  void TearDown() override {
    media::setMediaCodecsModule({});
    AudioTestCase::TearDown();
  }
  static QString write(const QString& name, const QByteArray& bytes) {
    const QString path = tmp(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }
  static void withoutModule() { media::setMediaCodecsModule(tmp(QStringLiteral("gone/libkorrin_media_codecs.so"))); }
  QStringList codecLines() const { return consoleLines().filter(QStringLiteral("media codecs")); }
};

std::vector<Sound> everyLayout() {
  std::vector<Sound> sounds;
  for (const Kind kind : {Kind::Wav, Kind::Aiff, Kind::AiffNone}) {
    for (const int bits : {8, 16, 24, 32}) {
      for (const int channels : {1, 2}) {
        sounds.push_back({kind, bits, channels});
      }
    }
  }
  sounds.push_back({Kind::AiffSowt, 16, 2});
  sounds.push_back({Kind::Wav, 16, 6, 48000});
  return sounds;
}

// Each layout, and the sound the feed plays on every launch, decoded with and without the module, sample for
// sample; mixing down to one channel is the module's, as for every file.
TEST_F(AudioPcmFileTest, PcmFilesGiveTheCodecModulesSamplesWithoutOpeningIt) {
  captureConsole();
  std::vector<std::pair<std::string, QString>> files;
  for (const Sound& s : everyLayout()) {
    const std::string label = std::string(name(s.kind)) + " " + std::to_string(s.bits) + " bit, " +
                              std::to_string(s.channels) + " channels";
    files.emplace_back(label, write(QString::fromStdString(label), file(s)));
  }
  files.emplace_back("pullrefresh", fnd::Sandbox::resourcesPath() + QStringLiteral("/pullrefresh.aif"));

  for (const auto& [label, path] : files) {
    SCOPED_TRACE(label);
    media::setMediaCodecsModule({});
    fnd::Error error;
    const media::MediaCodecs* codecs = media::mediaCodecs(nullptr);
    ASSERT_NE(codecs, nullptr);
    const auto expected = codecs->decodeAudio(path, &error, 0, {});
    ASSERT_TRUE(expected) << text(error);
    const auto expectedMono = codecs->decodeAudio(path, &error, 1, {});
    ASSERT_TRUE(expectedMono) << text(error);

    withoutModule();
    const auto pcm = media::AudioFile::decode(path, &error);
    ASSERT_TRUE(pcm) << text(error);
    EXPECT_EQ(pcm->sampleRate, expected->sampleRate);
    EXPECT_EQ(pcm->channels, expected->channels);
    ASSERT_EQ(pcm->samples.size(), expected->samples.size());
    for (std::size_t i = 0; i < pcm->samples.size(); ++i) {
      ASSERT_NEAR(pcm->samples[i], expected->samples[i], 1e-6) << i;
    }
    media::setMediaCodecsModule({});
    const auto mono = media::AudioFile::decode(path, &error, 1);
    ASSERT_TRUE(mono) << text(error);
    ASSERT_EQ(mono->samples.size(), expectedMono->samples.size());
    for (std::size_t i = 0; i < mono->samples.size(); ++i) {
      ASSERT_NEAR(mono->samples[i], expectedMono->samples[i], 1e-5) << i;
    }
  }
  EXPECT_TRUE(codecLines().isEmpty()) << codecLines().join(QLatin1Char('\n')).toStdString();
}

// Headers from outside: each damage gives its error without the module, and every cut of a good file, and
// random bytes written over its header, give an error of the layer's domain or a sound within the file.
TEST_F(AudioPcmFileTest, DamagedPcmHeadersFailCleanlyWithoutTheModule) {
  // A second long: a cut in the middle is more than the quarter second a reader lets pass.
  const QByteArray aiff = file({Kind::Aiff, 16, 2, 8000, 8000});
  const QByteArray wav = file({Kind::Wav, 16, 1, 8000, 8000});
  const auto patched = [](QByteArray bytes, qsizetype at, const QByteArray& with) {
    return bytes.replace(at, with.size(), with);
  };
  // AIFF: FORM 0..11, COMM header 12..19, its body 20.. (channels, frames, bits, rate); SSND from 38.
  // WAV: RIFF 0..11, fmt header 12..19, its body 20.. (format, channels, rate, byte rate, align, bits).
  struct Case {
    const char* name;
    QByteArray bytes;
    int code;
    media::InputLimits limits = {};
  };
  const std::vector<Case> cases = {
      {"AIFF without a header", aiff.left(12), media::kErrorFormat},
      {"AIFF header cut", aiff.left(30), media::kErrorFormat},
      {"AIFF without its sound", aiff.left(38), media::kErrorFormat},
      {"AIFF sound cut in half", aiff.left(aiff.size() / 2), media::kErrorDecode},
      {"AIFF with no channels", patched(aiff, 20, QByteArray::fromHex("0000")), media::kErrorFormat},
      {"AIFF with 65535 channels", patched(aiff, 20, QByteArray::fromHex("ffff")), media::kErrorFormat},
      {"AIFF claiming 4 billion frames", patched(aiff, 22, QByteArray::fromHex("ffffffff")), media::kErrorDecode},
      {"AIFF at a negative rate", patched(aiff, 28, QByteArray::fromHex("c00d")), media::kErrorFormat},
      {"AIFF at an astronomic rate", patched(aiff, 28, QByteArray::fromHex("7ffe")), media::kErrorFormat},
      {"AIFF at a rate below one hertz", patched(aiff, 28, QByteArray::fromHex("3ffe")), media::kErrorFormat},
      {"AIFF sound offset past its end", patched(aiff, 46, QByteArray::fromHex("7fffffff")), media::kErrorFormat},
      {"WAV without a format", wav.left(12), media::kErrorFormat},
      {"WAV format cut", wav.left(28), media::kErrorFormat},
      {"WAV without data", wav.left(36), media::kErrorFormat},
      {"WAV without a rate", patched(wav, 24, QByteArray::fromHex("00000000")), media::kErrorFormat},
      {"WAV at 4 GHz", patched(wav, 24, QByteArray::fromHex("ffffffff")), media::kErrorFormat},
      {"WAV with 9 channels", patched(wav, 22, QByteArray::fromHex("0900")), media::kErrorFormat},
      {"WAV data cut in half", wav.left(wav.size() / 2), media::kErrorDecode},
      {"WAV data of nothing", patched(wav.left(60), 56, QByteArray::fromHex("00000000")), media::kErrorDecode},
      {"larger than allowed", wav, media::kErrorTooLarge, media::InputLimits{.maxFileBytes = 1000}},
      {"longer than allowed", wav, media::kErrorTooLarge, media::InputLimits{.maxMediaSeconds = 0.5}},
  };
  withoutModule();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fnd::Error error;
    EXPECT_FALSE(media::AudioFile::decode(write(QStringLiteral("bad"), c.bytes), &error, 0, c.limits));
    EXPECT_EQ(error.domain, media::kErrorDomain);
    EXPECT_EQ(error.code, c.code) << text(error);
  }

  std::mt19937 random(11);
  for (const QByteArray& good : {aiff, wav}) {
    std::vector<QByteArray> damaged;
    for (qsizetype size = 12; size < 80; ++size) {
      damaged.push_back(good.left(size));
    }
    for (int i = 0; i < 300; ++i) {
      QByteArray bytes = good;
      for (int n = 0; n < 4; ++n) {
        bytes[static_cast<qsizetype>(12 + random() % 60)] = static_cast<char>(random() & 0xFF);
      }
      damaged.push_back(bytes);
    }
    for (const QByteArray& bytes : damaged) {
      fnd::Error error;
      const auto pcm = media::AudioFile::decode(write(QStringLiteral("damaged"), bytes), &error);
      if (pcm) {
        EXPECT_GT(pcm->frameCount(), 0);
        EXPECT_LE(static_cast<qsizetype>(pcm->samples.size()), bytes.size());
      } else {
        EXPECT_EQ(error.domain, media::kErrorDomain);
        // A header changed into another coding is the module's to read; the module is not there.
        EXPECT_NE(error.localizedDescription(), QString()) << bytes.toHex().toStdString();
      }
    }
  }
}

}  // namespace
