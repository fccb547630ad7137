#include "Platform/Media/MoviePlayerView.h"
#include "Platform/Media/VideoExport.h"
#include "Platform/Media/VideoThumbnail.h"
#include "tests/Platform/Media/VideoFixtures.h"
#include "tests/support/TestCase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <functional>

namespace {

using media::VideoErrorCode;

class VideoBadFilesTest : public korrintest::TestCase {
 protected:
  QString path(const QString& name) const { return QDir(sandboxRoot()).filePath(name); }
};

QByteArray readAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Every way in (probe, thumbnail from a file and from bytes, export, the player) gives the same clean error.
TEST_F(VideoBadFilesTest, DamagedTruncatedHugeAndMislabeledFilesFailCleanly) {
  const QString good = path("good.mp4");
  korrintest::video::writeClip(good, {.size = {160, 120}, .seconds = 1.0});
  const QByteArray movie = readAll(good);
  ASSERT_GT(movie.size(), 4096);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    korrintest::video::quadrants({64, 64}, false).save(&buffer, "PNG");
  }
  // The picture data after the header boxes, scrambled: the container is whole, the frames are not.
  QByteArray scrambled = movie;
  const qsizetype mdat = scrambled.indexOf("mdat");
  ASSERT_GT(mdat, 0);
  for (qsizetype i = mdat + 4; i < scrambled.size(); ++i) {
    scrambled[i] = static_cast<char>((i * 7919) & 0xFF);
  }

  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    VideoErrorCode code;
    media::VideoLimits limits;
  };
  const std::vector<Case> cases = {
      {"missing", [](const QString&) {}, VideoErrorCode::NotFound, {}},
      {"empty", [](const QString& f) { writeAll(f, {}); }, VideoErrorCode::NotAMovie, {}},
      {"text", [](const QString& f) { writeAll(f, "<html>not a movie</html>"); }, VideoErrorCode::NotAMovie, {}},
      {"picture named .mp4", [&](const QString& f) { writeAll(f, png); }, VideoErrorCode::NotAMovie, {}},
      {"cut in the header", [&](const QString& f) { writeAll(f, movie.left(600)); }, VideoErrorCode::NotAMovie, {}},
      {"scrambled frames", [&](const QString& f) { writeAll(f, scrambled); }, VideoErrorCode::Damaged, {}},
      {"over the byte limit",
       [](const QString& f) {
         QFile sparse(f);
         ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
         ASSERT_TRUE(sparse.resize((qint64{1} << 30) + 1));
       },
       VideoErrorCode::TooLarge,
       {}},
      {"over the side limit", [&](const QString& f) { writeAll(f, movie); }, VideoErrorCode::TooLarge,
       media::VideoLimits{.maxSide = 100}},
      {"a stall", [&](const QString& f) { writeAll(f, movie); }, VideoErrorCode::TimedOut,
       media::VideoLimits{.callTimeout = 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(QStringLiteral("%1.mp4").arg(c.name));
    c.make(file);
    const auto expectCode = [&](const fnd::Error& error) {
      EXPECT_EQ(error.domain, media::kVideoErrorDomain);
      EXPECT_EQ(error.code, static_cast<long long>(c.code)) << error.localizedDescription().toStdString();
      EXPECT_FALSE(error.localizedDescription().isEmpty());
    };
    fnd::Error error;
    // The container of scrambled frames still opens; its pictures do not.
    if (c.code != VideoErrorCode::Damaged) {
      EXPECT_FALSE(media::VideoProbe::probeFile(file, &error, c.limits));
      expectCode(error);
    }
    error = {};
    EXPECT_FALSE(media::VideoThumbnail::imageAtTime(file, 0, &error, c.limits));
    expectCode(error);
    if (c.code != VideoErrorCode::NotFound && c.code != VideoErrorCode::TooLarge) {
      error = {};
      EXPECT_TRUE(media::VideoThumbnail::bitmapAtTime(readAll(file), 0, &error, c.limits).isNull());
      expectCode(error);
    }
    error = {};
    const QString out = path("out.mp4");
    EXPECT_FALSE(media::VideoExport::exportFile(file, out, {}, &error, {}, c.limits));
    EXPECT_FALSE(QFile::exists(out));
    // The player opens with the standard limits.
    if (c.limits.maxSide == media::VideoLimits{}.maxSide && c.limits.callTimeout > 0) {
      auto player = std::make_shared<media::MoviePlayerView>();
      error = {};
      EXPECT_FALSE(player->setContentPath(file, &error));
      expectCode(error);
      player->play();
      EXPECT_FALSE(player->isPlaying());
    }
    QFile::remove(file);
  }
}

}  // namespace
