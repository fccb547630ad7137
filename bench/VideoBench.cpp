// Video work on generated movies with moving pictures. The first-frame still of a 720p movie (goal: under
// 30 ms) and the export of a 10 s 640 x 480 movie with sound to a 480 x 480 square at 15 fps (goal: at least
// 5x faster than real time; the "realtime" counter gives seconds of movie per second).

#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/VideoExport.h"
#include "Platform/Media/VideoThumbnail.h"
#include "Platform/Media/VideoWriter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A diagonal gradient sliding across, with a square moving over it: every frame differs everywhere.
QImage movingPicture(const QSize& size, int index) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      line[x] = qRgb((x + index * 4) & 0xFF, (y + index * 2) & 0xFF, (x + y) / 8 & 0xFF);
    }
  }
  QPainter painter(&image);
  const int side = size.height() / 4;
  painter.fillRect((index * 8) % (size.width() - side), size.height() / 3, side, side, Qt::white);
  return image;
}

bool writeMovie(const QString& path, const QSize& size, double seconds, int frameRate) {
  media::VideoWriterSettings settings;
  settings.width = size.width();
  settings.height = size.height();
  settings.frameRate = frameRate;
  settings.keyFrameInterval = frameRate;
  settings.videoBitRate = 2000000;
  settings.audioSampleRate = 44100;
  settings.audioChannels = 1;
  settings.audioBitRate = 64000;
  fnd::Error error;
  auto writer = media::VideoWriter::create(path, settings, &error);
  if (!writer) {
    return false;
  }
  const int frames = static_cast<int>(std::lround(seconds * frameRate));
  for (int i = 0; i < frames; ++i) {
    if (!writer->addFrame(movingPicture(size, i), &error)) {
      return false;
    }
  }
  std::vector<float> tone(static_cast<size_t>(seconds * 44100));
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 44100.0));
  }
  return writer->addAudio(tone.data(), static_cast<qint64>(tone.size()), &error) && writer->finish(&error);
}

struct Movies {
  QTemporaryDir folder;
  QString hd;
  QString vga;
  Movies() {
    fnd::Sandbox::setRoot(folder.path());
    QDir().mkpath(fnd::Sandbox::temporaryPath());
    hd = folder.filePath("hd.mp4");
    vga = folder.filePath("vga.mp4");
    if (!writeMovie(hd, {1280, 720}, 2.0, 30) || !writeMovie(vga, {640, 480}, 10.0, 30)) {
      std::abort();
    }
  }
};

Movies& movies() {
  static Movies instance;
  return instance;
}

void BM_FirstFrameStill720p(benchmark::State& state) {
  const QString path = movies().hd;
  for (auto _ : state) {
    fnd::Error error;
    auto still = media::VideoThumbnail::imageAtTime(path, 0, &error);
    if (!still) {
      state.SkipWithError("no still");
      break;
    }
    benchmark::DoNotOptimize(still);
  }
}
BENCHMARK(BM_FirstFrameStill720p)->Unit(benchmark::kMillisecond);

void BM_ExportSquare10s(benchmark::State& state) {
  const QString source = movies().vga;
  const QString out = QDir(movies().folder.path()).filePath("square.mp4");
  media::VideoExportSettings settings;
  settings.crop = media::VideoExport::squareCrop({640, 480});
  settings.renderSize = {480, 480};
  for (auto _ : state) {
    fnd::Error error;
    if (!media::VideoExport::exportFile(source, out, settings, &error)) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.counters["realtime"] = benchmark::Counter(10.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportSquare10s)->Unit(benchmark::kMillisecond);

}  // namespace
