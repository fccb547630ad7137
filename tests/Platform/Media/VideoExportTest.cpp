#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/VideoExport.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Platform/Media/VideoThumbnail.h"
#include "tests/Platform/Media/VideoFixtures.h"
#include "tests/support/TestCase.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace {

using korrintest::video::ClipSpec;
using korrintest::video::quadrantColours;
using korrintest::video::writeClip;

class VideoExportTest : public korrintest::TestCase {
 protected:
  QString path(const QString& name) const { return QDir(sandboxRoot()).filePath(name); }

  static std::string firstFrameColours(const QString& file) {
    fnd::Error error;
    auto image = media::VideoThumbnail::imageAtTime(file, 0, &error);
    EXPECT_TRUE(image) << error.localizedDescription().toStdString();
    return image ? quadrantColours(image->cgImage()) : std::string();
  }
};

TEST_F(VideoExportTest, ProbeReadsSizeTurnCodecsAndLength) {
  const QString clip = path("turned.mp4");
  writeClip(clip, {.size = {320, 240}, .seconds = 2.0, .frameRate = 25, .rotation = 90});
  fnd::Error error;
  const auto info = media::VideoProbe::probeFile(clip, &error);
  ASSERT_TRUE(info) << error.localizedDescription().toStdString();
  EXPECT_EQ(info->naturalSize, QSize(320, 240));
  EXPECT_EQ(info->rotation, 90);
  EXPECT_EQ(info->displaySize(), QSize(240, 320));
  EXPECT_EQ(info->videoCodec, "h264");
  EXPECT_EQ(info->audioCodec, "aac");
  EXPECT_EQ(info->audioSampleRate, 44100);
  EXPECT_EQ(info->audioChannels, 1);
  EXPECT_NEAR(info->frameRate, 25.0, 0.01);
  EXPECT_NEAR(info->duration, 2.0, 0.05);
}

TEST_F(VideoExportTest, ThumbnailsAreUprightAndFollowTheTime) {
  const QString clip = path("turned.mp4");
  writeClip(clip, {.rotation = 90});
  fnd::Error error;
  auto first = media::VideoThumbnail::imageAtTime(clip, 0, &error);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->cgImage().size(), QSize(240, 320));
  // A quarter turn clockwise brings the bottom-left quadrant to the top left.
  EXPECT_EQ(quadrantColours(first->cgImage()), "blue red yellow green");
  auto later = media::VideoThumbnail::imageAtTime(clip, 1.5, &error);
  ASSERT_TRUE(later);
  EXPECT_EQ(quadrantColours(later->cgImage()), "yellow green blue red");
  // Past the end: the last frame. From bytes in memory: the same as from the file.
  auto beyond = media::VideoThumbnail::imageAtTime(clip, 60, &error);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(quadrantColours(beyond->cgImage()), quadrantColours(later->cgImage()));
  // A colon in the name is part of the name.
  const QString colon = path("take:2.mp4");
  ASSERT_TRUE(QFile::copy(clip, colon));
  EXPECT_TRUE(media::VideoThumbnail::imageAtTime(colon, 0, &error)) << error.localizedDescription().toStdString();
  QFile file(clip);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QImage fromBytes = media::VideoThumbnail::bitmapAtTime(file.readAll(), 0, &error);
  EXPECT_EQ(quadrantColours(fromBytes), quadrantColours(first->cgImage()));
}

TEST_F(VideoExportTest, EveryFrameOfAnyEvenWidthDecodesWholeWithinItsPicture) {
  // Widths that are not a multiple of the pixel converter's block (the recorder's 360 among them): writing
  // past the last line broke the heap of a build without sanitizers, which then aborted in a later
  // allocation. The small pictures come from the ordinary heap, so such a break shows here.
  for (const QSize size : {QSize(40, 40), QSize(56, 24), QSize(200, 120), QSize(360, 360)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    const QString clip = path(QStringLiteral("w%1.mp4").arg(size.width()));
    writeClip(clip, {.size = size, .seconds = 1.0, .frameRate = 12, .audio = false});
    fnd::Error error;
    auto reader = media::VideoFrameReader::open(clip, &error);
    ASSERT_TRUE(reader) << error.localizedDescription().toStdString();
    int frames = 0;
    std::vector<QByteArray> neighbours;
    while (auto frame = reader->nextFrame(&error)) {
      ASSERT_EQ(frame->image.size(), size);
      const QString expected = frames < 6 ? "yellow" : "blue";
      EXPECT_EQ(korrintest::video::colourName(frame->image.pixelColor(size.width() - 2, size.height() - 2)),
                expected);
      neighbours.emplace_back(static_cast<qsizetype>(frame->image.sizeInBytes()), 'x');
      ++frames;
    }
    EXPECT_TRUE(error.domain.isEmpty()) << error.localizedDescription().toStdString();
    EXPECT_EQ(frames, 12);
    for (const QByteArray& neighbour : neighbours) EXPECT_EQ(neighbour.count('x'), neighbour.size());
  }
}

TEST_F(VideoExportTest, ExportAppliesTheTurnAtTheFrameRateWithSound) {
  const QString clip = path("turned.mp4");
  writeClip(clip, {.rotation = 90});
  const QString out = path("out.mp4");
  fnd::Error error;
  std::vector<double> progress;
  ASSERT_TRUE(media::VideoExport::exportFile(clip, out, {}, &error, [&](double f) { progress.push_back(f); }))
      << error.localizedDescription().toStdString();
  const auto info = media::VideoProbe::probeFile(out, &error);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->naturalSize, QSize(240, 320));
  EXPECT_EQ(info->rotation, 0);
  EXPECT_NEAR(info->frameRate, 15.0, 0.01);
  EXPECT_NEAR(info->duration, 2.0, 0.07);
  EXPECT_EQ(info->videoCodec, "h264");
  EXPECT_EQ(info->audioCodec, "aac");
  EXPECT_EQ(firstFrameColours(out), "blue red yellow green");
  ASSERT_EQ(progress.size(), 30u);
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  // Only the result is left behind: the scratch file in tmp is gone.
  EXPECT_TRUE(QDir(fnd::Sandbox::temporaryPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(VideoExportTest, TrimsAndCropsToTheAskedSquare) {
  const QString clip = path("wide.mp4");
  writeClip(clip, {.size = {320, 240}, .seconds = 2.0});
  struct Case {
    const char* name;
    media::VideoExportSettings settings;
    QSize size;
    double duration;
    std::string colours;
  };
  const QSize side(480, 480);
  const std::vector<Case> cases = {
      {"second half", {.start = 1.0, .maxDuration = 0.6}, {320, 240}, 0.6, "green red yellow blue"},
      {"at most the cap", {.maxDuration = 1.2}, {320, 240}, 1.2, "red green blue yellow"},
      {"centred square",
       {.crop = media::VideoExport::squareCrop({320, 240}), .renderSize = side},
       side,
       2.0,
       "red green blue yellow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = path(QStringLiteral("%1.mp4").arg(c.name));
    fnd::Error error;
    ASSERT_TRUE(media::VideoExport::exportFile(clip, out, c.settings, &error))
        << error.localizedDescription().toStdString();
    const auto info = media::VideoProbe::probeFile(out, &error);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->displaySize(), c.size);
    EXPECT_NEAR(info->duration, c.duration, 0.07);
    EXPECT_EQ(firstFrameColours(out), c.colours);
  }
  // Pushed to the left edge, the window holds 160 px of red and 80 of green: red at six tenths across, where
  // the centred square shows green.
  const QString left = path("left.mp4");
  fnd::Error error;
  ASSERT_TRUE(media::VideoExport::exportFile(
      clip, left, {.crop = media::VideoExport::squareCrop({320, 240}, -1000), .renderSize = side}, &error));
  const auto still = media::VideoThumbnail::imageAtTime(left, 0, &error);
  ASSERT_TRUE(still);
  EXPECT_EQ(korrintest::video::colourName(still->cgImage().pixelColor(288, 100)).toStdString(), "red");
  const auto centred = media::VideoThumbnail::imageAtTime(path("centred square.mp4"), 0, &error);
  ASSERT_TRUE(centred);
  EXPECT_EQ(korrintest::video::colourName(centred->cgImage().pixelColor(288, 100)).toStdString(), "green");
  EXPECT_EQ(media::VideoExport::squareCrop({240, 320}, 30), QRect(0, 70, 240, 240));
}

TEST_F(VideoExportTest, AsynchronousExportReportsOnTheMainLoop) {
  const QString clip = path("short.mp4");
  writeClip(clip, {.seconds = 0.4});
  const QString out = path("async.mp4");
  std::optional<std::optional<fnd::Error>> result;
  double lastProgress = 0;
  media::VideoExport::exportAsynchronously(
      clip, out, {}, [&](double f) { lastProgress = f; }, [&](std::optional<fnd::Error> e) { result = e; });
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 30));
  EXPECT_FALSE(result->has_value());
  EXPECT_DOUBLE_EQ(lastProgress, 1.0);
  EXPECT_TRUE(QFile::exists(out));

  result.reset();
  media::VideoExport::exportAsynchronously(path("missing.mp4"), path("never.mp4"), {}, {},
                                           [&](std::optional<fnd::Error> e) { result = e; });
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 30));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->code, static_cast<long long>(media::VideoErrorCode::NotFound));
  EXPECT_FALSE(QFile::exists(path("never.mp4")));
}

}  // namespace
