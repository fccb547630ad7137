/*
 * Writes tones as AAC and AMR files, then probes and decodes them to check that rate, channels,
 * duration and pitch survive. The encoders accept only certain rates, so the tests also fix how a
 * requested value is moved to the nearest accepted one. An empty sound has to fail without
 * creating a file.
 */
#include "Platform/Media/AudioFile.h"
#include "tests/Platform/Media/AudioTestSupport.h"

#include <QFile>

namespace {

using korrintest::audio::AudioTestCase;
using korrintest::audio::dominantFrequency;
using korrintest::audio::tone;

class AudioFileTest : public AudioTestCase {};

// Asked rate and channels, the rate the AAC file gets (the encoder has no 4 kHz: the nearest is 7350 Hz).
TEST_F(AudioFileTest, AacFilesKeepChannelsDurationAndToneAtTheNearestAcceptedRate) {
  struct Case {
    int sourceRate;
    int askedRate;
    int channels;
    int fileRate;
  };
  // An asked rate of 0 keeps the source's 44100 Hz. In the last case 22000 becomes 22050, so the
  // file follows the asked rate and not the source's 16000.
  for (const Case c : {Case{44100, 0, 2, 44100}, Case{4000, 4000, 1, 7350}, Case{16000, 22000, 1, 22050}}) {
    SCOPED_TRACE(c.askedRate);
    fnd::Error error;
    const auto written = media::AudioFile::write(tmp("a.m4a"), tone(440, 2.0, c.sourceRate, c.channels),
                                                 {media::AudioFileFormat::AacM4a, c.askedRate, 0, 0}, &error);
    ASSERT_TRUE(written) << text(error);
    EXPECT_EQ(written->sampleRate, c.fileRate);
    const auto info = media::AudioFile::probe(tmp("a.m4a"), &error);
    ASSERT_TRUE(info) << text(error);
    EXPECT_EQ(info->codec, QStringLiteral("aac"));
    EXPECT_TRUE(info->container.contains(QStringLiteral("m4a")));
    EXPECT_EQ(info->sampleRate, c.fileRate);
    EXPECT_EQ(info->channels, c.channels);
    EXPECT_NEAR(info->duration, 2.0, 0.01);
    // Asking for one channel mixes the stereo case down, while the probe above still reports two.
    const auto pcm = media::AudioFile::decode(tmp("a.m4a"), &error, 1);
    ASSERT_TRUE(pcm) << text(error);
    EXPECT_EQ(pcm->channels, 1);
    // Without the encoder's priming and padding.
    EXPECT_NEAR(pcm->duration(), 2.0, 1e-3);
    EXPECT_NEAR(dominantFrequency(*pcm), 440, 1);
  }
}

TEST_F(AudioFileTest, AmrFilesAreEightKilohertzMonoCountedInFrames) {
  fnd::Error error;
  // 2.01 s: the last 20 ms frame is padded with silence, not dropped.
  const auto written = media::AudioFile::write(tmp("a.amr"), tone(440, 2.01, 44100, 2),
                                               {media::AudioFileFormat::AmrNb, 0, 0, 12000}, &error);
  ASSERT_TRUE(written) << text(error);
  // The asked 12000 bit/s is no AMR mode; 12200 is the nearest.
  EXPECT_EQ(written->bitRate, 12200);
  QFile file(tmp("a.amr"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.read(6), QByteArray("#!AMR\n"));
  const auto info = media::AudioFile::probe(tmp("a.amr"), &error);
  ASSERT_TRUE(info) << text(error);
  EXPECT_EQ(info->codec, QStringLiteral("amr_nb"));
  EXPECT_EQ(info->sampleRate, 8000);
  EXPECT_EQ(info->channels, 1);
  // 2.01 s is 100.5 frames of 20 ms, rounded up to 101, which makes 2.02 s.
  EXPECT_DOUBLE_EQ(info->duration, 2.02);
  const auto pcm = media::AudioFile::decode(tmp("a.amr"), &error);
  ASSERT_TRUE(pcm) << text(error);
  // A 20 ms frame at 8000 Hz holds 160 samples, so the padding is part of the decoded sound.
  EXPECT_EQ(pcm->frameCount(), 101 * 160);
  EXPECT_NEAR(dominantFrequency(*pcm), 440, 1);
}

TEST_F(AudioFileTest, NearestAcceptedValues) {
  // Values outside the range go to its lowest or highest entry, so 0 gives 4750 and 1000000 gives
  // 96000; an accepted value stays as it is.
  EXPECT_EQ(media::AudioFile::nearestAacSampleRate(4000), 7350);
  EXPECT_EQ(media::AudioFile::nearestAacSampleRate(44100), 44100);
  EXPECT_EQ(media::AudioFile::nearestAacSampleRate(1000000), 96000);
  EXPECT_EQ(media::AudioFile::nearestAmrBitRate(0), 4750);
  EXPECT_EQ(media::AudioFile::nearestAmrBitRate(8000), 7950);
  EXPECT_EQ(media::AudioFile::nearestAmrBitRate(64000), 12200);
}

TEST_F(AudioFileTest, WritingNothingIsAnErrorAndLeavesNoFile) {
  fnd::Error error;
  // Rate and channels are valid, so the lack of samples alone causes the error.
  EXPECT_FALSE(media::AudioFile::write(tmp("none.m4a"), media::AudioPcm{44100, 1, {}}, {}, &error));
  EXPECT_EQ(error.domain, media::kErrorDomain);
  EXPECT_FALSE(QFile::exists(tmp("none.m4a")));
}

}  // namespace
