#include "Platform/Media/AudioFile.h"
#include "tests/Platform/Media/AudioTestSupport.h"
#include "tests/support/TestCase.h"

#include "Platform/Foundation/Sandbox.h"

namespace {

using korrintest::audio::dominantFrequency;
using korrintest::audio::tone;

class AudioFileTest : public korrintest::TestCase {
 protected:
  QString path(const QString& name) const { return fnd::Sandbox::temporaryPath() + QLatin1Char('/') + name; }
};

TEST_F(AudioFileTest, AacRoundTripKeepsRateChannelsDurationAndTone) {
  fnd::Error error;
  const auto written = media::AudioFile::write(path("a.m4a"), tone(440, 3.0, 44100, 2), {}, &error);
  ASSERT_TRUE(written) << error.localizedDescription().toStdString();
  const auto info = media::AudioFile::probe(path("a.m4a"), &error);
  ASSERT_TRUE(info) << error.localizedDescription().toStdString();
  EXPECT_EQ(info->codec, QStringLiteral("aac"));
  EXPECT_EQ(info->sampleRate, 44100);
  EXPECT_EQ(info->channels, 2);
  EXPECT_NEAR(info->duration, 3.0, 0.03);
  const auto pcm = media::AudioFile::decode(path("a.m4a"), &error, 1);
  ASSERT_TRUE(pcm);
  EXPECT_NEAR(dominantFrequency(*pcm), 440, 2);
  std::printf("bitrate %d dur %f decoded %f container %s\n", written->bitRate, info->duration, pcm->duration(), qPrintable(info->container));
}

TEST_F(AudioFileTest, AmrRoundTrip) {
  fnd::Error error;
  const auto written = media::AudioFile::write(path("a.amr"), tone(440, 2.0, 44100, 1), {media::AudioFileFormat::AmrNb}, &error);
  ASSERT_TRUE(written) << error.localizedDescription().toStdString();
  const auto info = media::AudioFile::probe(path("a.amr"), &error);
  ASSERT_TRUE(info) << error.localizedDescription().toStdString();
  EXPECT_EQ(info->codec, QStringLiteral("amr_nb"));
  EXPECT_EQ(info->sampleRate, 8000);
  EXPECT_NEAR(info->duration, 2.0, 0.001);
  const auto pcm = media::AudioFile::decode(path("a.amr"), &error);
  ASSERT_TRUE(pcm) << error.localizedDescription().toStdString();
  EXPECT_NEAR(dominantFrequency(*pcm), 440, 3);
  std::printf("amr decoded %f\n", pcm->duration());
}

TEST_F(AudioFileTest, FourKilohertz) {
  fnd::Error error;
  const auto written = media::AudioFile::write(path("b.m4a"), tone(440, 3.0, 4000, 1), {media::AudioFileFormat::AacM4a, 4000, 1}, &error);
  ASSERT_TRUE(written) << error.localizedDescription().toStdString();
  const auto info = media::AudioFile::probe(path("b.m4a"), &error);
  ASSERT_TRUE(info);
  const auto pcm = media::AudioFile::decode(path("b.m4a"), &error, 1);
  ASSERT_TRUE(pcm);
  std::printf("rate %d bitrate %d dur %f decoded %f freq %f\n", info->sampleRate, written->bitRate, info->duration, pcm->duration(), dominantFrequency(*pcm));
}

}  // namespace
