// The codec module is opened on first use. Without it every way into sound and movies fails with an error of its
// own domain naming what was looked for, the console says so once, nothing is left behind, and once the module is
// back the same calls work.
#include "Platform/Media/AacConverter.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Media/MediaCodecs.h"
#include "Platform/Media/MoviePlayerView.h"
#include "Platform/Media/VideoExport.h"
#include "Platform/Media/VideoProbe.h"
#include "Platform/Media/VideoThumbnail.h"
#include "Platform/Media/VideoWriter.h"
#include "tests/Platform/Media/AudioTestSupport.h"
#include "tests/Platform/Media/VideoFixtures.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <functional>

namespace {

using korrintest::audio::AudioTestCase;
using korrintest::audio::tone;

class CodecModuleTest : public AudioTestCase {
 protected:
  void TearDown() override {
    media::setMediaCodecsModule({});
    AudioTestCase::TearDown();
  }
  QString path(const QString& name) const { return QDir(sandboxRoot()).filePath(name); }
  QStringList codecLines() const { return consoleLines().filter(QStringLiteral("media codecs")); }
};

// Where a module cannot be had, and what the failure must name.
struct Unusable {
  const char* what;
  std::function<QString(const QString& folder)> make;  // the module file to point at
  QString expected;                                    // a part of the error's text
};

QByteArray readAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString qtCoreLibrary() {
  Dl_info info{};
  ::dladdr(reinterpret_cast<void*>(&qVersion), &info);
  return QString::fromLocal8Bit(info.dli_fname);
}

TEST_F(CodecModuleTest, EveryMediaCallFailsCleanlyWithoutTheModuleAndWorksOnceItIsBack) {
  captureConsole();
  // Made while the module is there: a sound and a movie the calls below would read.
  const QString sound = path("tone.m4a");
  const QString movie = path("clip.mp4");
  fnd::Error error;
  ASSERT_TRUE(media::AudioFile::write(sound, tone(440, 1.0), {}, &error)) << error.localizedDescription().toStdString();
  korrintest::video::writeClip(movie, {.size = {160, 120}, .seconds = 1.0});
  const QByteArray movieBytes = readAll(movie);

  const std::vector<Unusable> unusable = {
      {"missing", [](const QString& folder) { return folder + QStringLiteral("/gone/libkorrin_media_codecs.so"); },
       QStringLiteral("no such file")},
      {"not a library",
       [](const QString& folder) {
         const QString file = folder + QStringLiteral("/text.so");
         QFile f(file);
         f.open(QIODevice::WriteOnly);
         f.write("not a shared object\n");
         return file;
       },
       QStringLiteral("text.so")},
      {"another library", [](const QString&) { return qtCoreLibrary(); }, QStringLiteral("not a codec module")},
  };
  for (const Unusable& u : unusable) {
    SCOPED_TRACE(u.what);
    const QString module = u.make(sandboxRoot());
    media::setMediaCodecsModule(module);
    const int linesBefore = static_cast<int>(codecLines().size());

    // Each way in, with the error domain and code it must give.
    struct Call {
      const char* name;
      std::function<bool(fnd::Error*)> run;  // true when the call failed as it should
      QString domain;
      long long code;
    };
    const long long audioCode = media::kErrorUnavailable;
    const auto videoCode = static_cast<long long>(media::VideoErrorCode::Unavailable);
    const std::vector<Call> calls = {
        {"probe", [&](fnd::Error* e) { return !media::AudioFile::probe(sound, e); }, media::kErrorDomain, audioCode},
        {"decode", [&](fnd::Error* e) { return !media::AudioFile::decode(sound, e); }, media::kErrorDomain, audioCode},
        {"write",
         [&](fnd::Error* e) {
           return !media::AudioFile::write(path("new.amr"), tone(440, 0.5), {media::AudioFileFormat::AmrNb, 0, 0, 0},
                                           e) &&
                  !QFile::exists(path("new.amr"));
         },
         media::kErrorDomain, audioCode},
        {"resample", [&](fnd::Error* e) { return !media::AudioFile::resample(tone(440, 0.5), 8000, 1, e); },
         media::kErrorDomain, audioCode},
        {"player", [&](fnd::Error* e) { return !media::AudioPlayer::fromFile(sound, e); }, media::kErrorDomain,
         audioCode},
        {"converter",
         [&](fnd::Error* e) {
           return !media::AacConverter::convert(sound, path("converted.m4a"), e) &&
                  !QFile::exists(path("converted.m4a"));
         },
         media::kErrorDomain, audioCode},
        {"video probe", [&](fnd::Error* e) { return !media::VideoProbe::probeFile(movie, e); },
         media::kVideoErrorDomain, videoCode},
        {"thumbnail from bytes",
         [&](fnd::Error* e) { return media::VideoThumbnail::bitmapAtTime(movieBytes, 0, e).isNull(); },
         media::kVideoErrorDomain, videoCode},
        {"thumbnail from a file", [&](fnd::Error* e) { return !media::VideoThumbnail::imageAtTime(movie, 0, e); },
         media::kVideoErrorDomain, videoCode},
        {"writer",
         [&](fnd::Error* e) {
           media::VideoWriterSettings settings;
           settings.width = 64;
           settings.height = 64;
           return !media::VideoWriter::create(path("new.mp4"), settings, e) && !QFile::exists(path("new.mp4"));
         },
         media::kVideoErrorDomain, videoCode},
        {"export",
         [&](fnd::Error* e) {
           return !media::VideoExport::exportFile(movie, path("export.mp4"), {}, e) &&
                  !QFile::exists(path("export.mp4"));
         },
         media::kVideoErrorDomain, videoCode},
        {"movie player",
         [&](fnd::Error* e) {
           const auto player = std::make_shared<media::MoviePlayerView>(ui::Rect{0, 0, 160, 120});
           return !player->setContentPath(movie, e) && !player->currentImage();
         },
         media::kVideoErrorDomain, videoCode},
    };
    for (const Call& call : calls) {
      SCOPED_TRACE(call.name);
      fnd::Error failure;
      EXPECT_TRUE(call.run(&failure));
      EXPECT_EQ(failure.domain, call.domain);
      EXPECT_EQ(failure.code, call.code);
      EXPECT_TRUE(failure.localizedDescription().contains(u.expected)) << failure.localizedDescription().toStdString();
      EXPECT_TRUE(failure.localizedDescription().contains(module)) << failure.localizedDescription().toStdString();
    }
    // Said once for this module, not once per call.
    const QStringList lines = codecLines();
    ASSERT_EQ(lines.size(), linesBefore + 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.last().contains(module));
  }

  // Back to the usual search: the same calls work again, in the same process.
  media::setMediaCodecsModule({});
  const auto info = media::AudioFile::probe(sound, &error);
  ASSERT_TRUE(info) << error.localizedDescription().toStdString();
  EXPECT_EQ(info->codec, QStringLiteral("aac"));
  const auto video = media::VideoProbe::probeData(movieBytes, &error);
  ASSERT_TRUE(video) << error.localizedDescription().toStdString();
  EXPECT_EQ(video->naturalSize, QSize(160, 120));
}

}  // namespace
