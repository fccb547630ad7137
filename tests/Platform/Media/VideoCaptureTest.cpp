#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/VideoThumbnail.h"
#include "tests/Platform/Media/VideoFixtures.h"
#include "tests/support/TestCase.h"

#include <QDir>
#include <QFile>

namespace {

using korrintest::video::colourName;

class VideoCaptureTest : public korrintest::TestCase {
 protected:
  QString path(const QString& name) const { return QDir(sandboxRoot()).filePath(name); }

  // Stops the recording and waits for its completion on the main loop.
  static std::optional<fnd::Error> stop(media::CaptureDevice& device) {
    std::optional<std::optional<fnd::Error>> result;
    device.stopRecording([&](std::optional<fnd::Error> error) { result = std::move(error); });
    EXPECT_FALSE(result.has_value());  // never inside the call
    drainMainQueue();
    EXPECT_TRUE(result.has_value());
    return result ? *result : std::nullopt;
  }
};

TEST_F(VideoCaptureTest, RecordsTheTestPatternSquareAtTheRecordingFormatLeavingPausesOut) {
  auto device = media::CaptureDevice::testPatternDevice();
  int previews = 0;
  device->setFrameHandler([&](const QImage& frame) {
    ++previews;
    EXPECT_EQ(frame.size(), QSize(480, 360));
  });
  const QString file = path("video_capture.mp4");
  QFile stale(file);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("old");
  stale.close();
  fnd::Error error;
  ASSERT_TRUE(device->startRecording(file, &error)) << error.localizedDescription().toStdString();
  advance(2.0);
  EXPECT_NEAR(device->recordedDuration(), 2.0, 1e-9);
  device->pauseRecording();
  advance(1.0);
  EXPECT_NEAR(device->recordedDuration(), 2.0, 1e-9);
  device->resumeRecording();
  advance(1.0);
  EXPECT_EQ(previews, 48);
  EXPECT_FALSE(stop(*device).has_value());
  EXPECT_FALSE(device->isRecording());

  const auto info = media::VideoProbe::probeFile(file, &error);
  ASSERT_TRUE(info) << error.localizedDescription().toStdString();
  // The shorter side of 480 x 360, at 12 frames per second, three seconds without the pause.
  EXPECT_EQ(info->naturalSize, QSize(360, 360));
  EXPECT_EQ(info->rotation, 0);
  EXPECT_EQ(info->videoCodec, "h264");
  EXPECT_NEAR(info->frameRate, 12.0, 0.01);
  EXPECT_NEAR(info->duration, 3.0, 0.05);
  EXPECT_EQ(info->audioCodec, "aac");
  EXPECT_EQ(info->audioChannels, 1);
  EXPECT_EQ(info->audioSampleRate, media::CaptureDevice::kAudioSampleRate);
  // Fast start: the index comes before the media data.
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray head = written.readAll();
  EXPECT_LT(head.indexOf("moov"), head.indexOf("mdat"));

  // The centre of the pattern: quadrants over the black band with its moving mark.
  auto first = media::VideoThumbnail::imageAtTime(file, 0, &error);
  ASSERT_TRUE(first);
  const QImage& frame = first->cgImage();
  EXPECT_EQ(colourName(frame.pixelColor(90, 80)), "red");
  EXPECT_EQ(colourName(frame.pixelColor(270, 80)), "green");
  EXPECT_EQ(colourName(frame.pixelColor(90, 240)), "blue");
  EXPECT_EQ(colourName(frame.pixelColor(270, 240)), "white");
  EXPECT_EQ(colourName(frame.pixelColor(270, 350)), "black");
}

TEST_F(VideoCaptureTest, AMovieSourceLoopsAndStoppingWithoutARecordingIsAnError) {
  const QString clip = path("source.mp4");
  korrintest::video::writeClip(clip, {.size = {320, 240}, .seconds = 0.5, .frameRate = 12, .audio = false});
  fnd::Error error;
  auto device = media::CaptureDevice::movieDevice(clip, &error);
  ASSERT_TRUE(device) << error.localizedDescription().toStdString();
  EXPECT_EQ(device->frameSize(), QSize(320, 240));
  EXPECT_EQ(korrintest::video::quadrantColours(device->currentFrame()), "red green blue yellow");
  device->startRunning();
  // Six ticks take the five frames left of the six-frame movie (the last three mirrored), then its first again.
  advance(0.5);
  EXPECT_EQ(korrintest::video::quadrantColours(device->currentFrame()), "red green blue yellow");
  device->stopRunning();

  const QString file = path("looped.mp4");
  ASSERT_TRUE(device->startRecording(file, &error));
  advance(1.5);
  EXPECT_FALSE(stop(*device).has_value());
  const auto info = media::VideoProbe::probeFile(file, &error);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->naturalSize, QSize(240, 240));
  EXPECT_NEAR(info->duration, 1.5, 0.05);

  const auto failure = stop(*device);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->domain, media::kVideoErrorDomain);

  // A cancelled recording leaves no file.
  const QString dropped = path("dropped.mp4");
  ASSERT_TRUE(device->startRecording(dropped, &error));
  advance(0.5);
  device->cancelRecording();
  EXPECT_FALSE(QFile::exists(dropped));
  EXPECT_FALSE(media::CaptureDevice::movieDevice(path("absent.mp4"), &error));
  EXPECT_EQ(error.code, static_cast<long long>(media::VideoErrorCode::NotFound));
}

}  // namespace
