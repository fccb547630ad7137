/*
 * Feeds broken, mislabeled and oversized audio files to the decoder, the prober, the player and
 * the converter, and checks that they fail with matching errors. Good files are encoded from a
 * tone, read back as bytes, damaged in memory and written under the sandbox's documents folder.
 * Each case then goes through the entry points with the same path and limits, so their error codes
 * can be compared. The last test drives the converter asynchronously and waits on the run loop for
 * its failure.
 */
#include "Platform/Media/AacConverter.h"
#include "Platform/Media/AudioPlayer.h"
#include "tests/Platform/Media/AudioTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <functional>
#include <random>

namespace {

using korrintest::audio::AudioTestCase;
using korrintest::audio::tone;

// The fixed seed makes the noise the same on every run, so a failing case can be repeated. The
// loop sets each byte, which is what allows the uninitialized buffer.
QByteArray randomBytes(int size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (auto& b : bytes) {
    b = static_cast<char>(random() & 0xFF);
  }
  return bytes;
}

class AudioDamagedFileTest : public AudioTestCase {
 protected:
  static QString documents(const QString& name) { return fnd::Sandbox::documentsPath() + QLatin1Char('/') + name; }
  // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. Each
  // call overwrites the same file, so the bytes are read back before another format is written.
  static QByteArray goodFile(media::AudioFileFormat format) {
    const QString path = documents(QStringLiteral("good"));
    EXPECT_TRUE(media::AudioFile::write(path, tone(440, 3.0, 16000), {format}));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  // Opening for writing truncates, so a shorter case keeps no tail of an earlier one. The QFile
  // closes when the helper returns, and only then can the readers count on finding the bytes on
  // disk.
  static void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
};

// Every file that cannot be heard whole gives an error in the layer's domain, from the decoder, the player and
// the converter alike, without a crash or a hang; the converter then leaves its destination as it was.
TEST_F(AudioDamagedFileTest, DamagedTruncatedAndMislabeledFilesFailCleanly) {
  const QByteArray m4a = goodFile(media::AudioFileFormat::AacM4a);
  const QByteArray amr = goodFile(media::AudioFileFormat::AmrNb);
  QByteArray scrambled = m4a;
  // Overwrites the middle third with as many bytes, so size, beginning and end stay as they were:
  // of 9000 bytes, 3000 to 5999 become noise.
  scrambled.replace(m4a.size() / 3, m4a.size() / 3, randomBytes(static_cast<int>(m4a.size() / 3), 7));
  QByteArray png;
  {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  // All but the rates is consistent: the RIFF size 0x24 is 36, that is 4 for "WAVE", 24 for the
  // format chunk and 8 for the empty data chunk; eight channels of 16 bits give the block size of
  // 16.
  QByteArray wavNoRate = QByteArray("RIFF") + QByteArray::fromHex("24000000") + "WAVEfmt " +
                         QByteArray::fromHex("10000000" "0100" "0800" "00000000" "00000000" "1000" "1000") + "data" +
                         QByteArray::fromHex("00000000");
  // The file is made only when its case runs. More than one code is listed where the damage may be
  // noticed either on opening or while decoding.
  struct Case {
    const char* name;
    std::function<QString()> make;
    std::vector<int> codes;
    media::InputLimits limits = {};
  };
  // The AMR voice lasts 3 s, or 150 frames of 20 ms. Even at the lowest AMR-NB rate, with 13 bytes
  // a frame, that is 1956 bytes with the header, so it passes both the 1000 byte limit and the one
  // second limit.
  const std::vector<Case> cases = {
      {"missing", [] { return documents("missing.m4a"); }, {media::kErrorOpen}},
      {"folder", [] { return fnd::Sandbox::documentsPath(); }, {media::kErrorOpen}},
      {"empty", [] { put(documents("empty.m4a"), {}); return documents("empty.m4a"); }, {media::kErrorFormat}},
      {"noise", [] { put(documents("noise.m4a"), randomBytes(20000, 1)); return documents("noise.m4a"); },
       {media::kErrorFormat}},
      {"picture named .m4a", [&] { put(documents("pic.m4a"), png); return documents("pic.m4a"); }, {media::kErrorFormat}},
      {"text named .amr", [] { put(documents("t.amr"), "hello, partner"); return documents("t.amr"); },
       {media::kErrorFormat}},
      {"AMR header only", [] { put(documents("h.amr"), "#!AMR\n"); return documents("h.amr"); },
       {media::kErrorFormat, media::kErrorDecode}},
      {"m4a header cut", [&] { put(documents("c.m4a"), m4a.left(100)); return documents("c.m4a"); },
       {media::kErrorFormat}},
      {"m4a cut in the middle", [&] { put(documents("m.m4a"), m4a.left(m4a.size() * 6 / 10)); return documents("m.m4a"); },
       {media::kErrorDecode}},
      {"m4a scrambled", [&] { put(documents("s.m4a"), scrambled); return documents("s.m4a"); },
       {media::kErrorDecode, media::kErrorFormat}},
      {"WAV without a rate", [&] { put(documents("w.wav"), wavNoRate); return documents("w.wav"); },
       {media::kErrorFormat}},
      {"larger than allowed", [&] { put(documents("big.amr"), amr); return documents("big.amr"); },
       {media::kErrorTooLarge}, media::InputLimits{.maxFileBytes = 1000}},
      {"longer than allowed", [&] { put(documents("long.amr"), amr); return documents("long.amr"); },
       {media::kErrorTooLarge}, media::InputLimits{.maxMediaSeconds = 1.0}},
  };
  // The converter's destination exists beforehand, and each case aims at it; its text is compared
  // once, after the loop.
  put(documents("kept.m4a"), "the previous voice");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.make();
    fnd::Error error;
    EXPECT_FALSE(media::AudioFile::decode(path, &error, 0, c.limits));
    EXPECT_EQ(error.domain, media::kErrorDomain);
    EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), error.code), c.codes.end()) << error.code << " " << text(error);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    fnd::Error playerError;
    EXPECT_FALSE(media::AudioPlayer::fromFile(path, &playerError, c.limits));
    // Where a case allows two codes, the player and the converter must still give the one the
    // decoder gave.
    EXPECT_EQ(playerError.code, error.code);
    fnd::Error converterError;
    EXPECT_FALSE(media::AacConverter::convert(path, documents("kept.m4a"), &converterError, c.limits));
    EXPECT_EQ(converterError.code, error.code);
  }
  QFile kept(documents("kept.m4a"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("the previous voice"));
  // Inputs and destination are in the documents folder, so a file found here would be a leftover
  // of the work.
  EXPECT_TRUE(QDir(fnd::Sandbox::temporaryPath()).entryList(QDir::Files).isEmpty());
}

// An AMR file's length comes from what the decoder accepts: the bytes after a valid header are no frames unless
// they decode, so the probe never reports a long voice that nothing can play.
TEST_F(AudioDamagedFileTest, ProbingAnAmrFileAgreesWithDecodingIt) {
  const QByteArray amr = goodFile(media::AudioFileFormat::AmrNb);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool plays;
  };
  // Length guessed from size would mislead here: read as 32-byte frames of 12.2 kbit/s, 32000
  // bytes of noise would be 1000 frames, or 20 s. A playable beginning does not rescue a file with
  // noise behind it.
  const Case cases[] = {
      {"whole", amr, true},
      {"header then noise", QByteArray("#!AMR\n") + randomBytes(32000, 11), false},
      {"voice then noise", amr + randomBytes(32000, 12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(documents("v.amr"), c.bytes);
    fnd::Error decodeError;
    const auto pcm = media::AudioFile::decode(documents("v.amr"), &decodeError);
    fnd::Error probeError;
    const auto info = media::AudioFile::probe(documents("v.amr"), &probeError);
    EXPECT_EQ(pcm.has_value(), c.plays) << text(decodeError);
    // Has to be fatal: the branch below reads info whenever pcm is set.
    ASSERT_EQ(info.has_value(), pcm.has_value()) << (info ? info->duration : 0.0);
    if (pcm) {
      EXPECT_NEAR(info->duration, pcm->duration(), 0.001);
      EXPECT_NEAR(info->duration, 3.0, 0.05);
    } else {
      EXPECT_EQ(probeError.domain, media::kErrorDomain);
      EXPECT_EQ(probeError.code, decodeError.code) << text(probeError);
    }
  }
}

// The converter's failure reaches its owner on the main run loop, as its success does.
TEST_F(AudioDamagedFileTest, ConverterReportsFailureOnTheMainRunLoop) {
  put(documents("noise.caf"), randomBytes(4096, 3));
  const auto converter = media::AacConverter::create(documents("noise.caf"), tmp("converted.m4a"));
  std::optional<fnd::Error> failure;
  converter->onSuccess = [](const media::AudioEncodeResult&) { ADD_FAILURE() << "converted noise"; };
  converter->onFailure = [&](const fnd::Error& e) { failure = e; };
  // Both handlers are set before the start, since the result may come at any time after it.
  converter->start();
  ASSERT_TRUE(runUntil([&] { return failure.has_value(); }));
  EXPECT_EQ(failure->code, media::kErrorFormat);
  EXPECT_FALSE(QFile::exists(tmp("converted.m4a")));
}

}  // namespace
