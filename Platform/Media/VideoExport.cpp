#include "Platform/Media/VideoExport.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Platform/Media/VideoWriter.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace media {

namespace {

constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};

int aacRate(int sourceRate) {
  return std::find(std::begin(kAacRates), std::end(kAacRates), sourceRate) != std::end(kAacRates) ? sourceRate
                                                                                                  : 44100;
}

}  // namespace

QRect VideoExport::squareCrop(const QSize& upright, int offset) {
  const int side = std::min(upright.width(), upright.height());
  if (upright.width() >= upright.height()) {
    const int room = upright.width() - side;
    return {std::clamp(room / 2 + offset, 0, room), 0, side, side};
  }
  const int room = upright.height() - side;
  return {0, std::clamp(room / 2 + offset, 0, room), side, side};
}

bool VideoExport::exportFile(const QString& source, const QString& destination, const VideoExportSettings& settings,
                             fnd::Error* error, const Progress& progress, const VideoLimits& limits) {
  fnd::Error ignored;
  if (!error) {
    error = &ignored;
  }
  auto reader = VideoFrameReader::open(source, error, limits);
  if (!reader) {
    return false;
  }
  const VideoInfo info = reader->info();
  const QRect picture(QPoint(0, 0), info.displaySize());
  const QRect crop = settings.crop.isEmpty() ? picture : settings.crop.intersected(picture);
  if (crop.isEmpty() || settings.frameRate <= 0) {
    *error = videoError(VideoErrorCode::EncodeFailed, QStringLiteral("the crop lies outside the picture"));
    return false;
  }
  const QSize render = settings.renderSize.isEmpty() ? crop.size() : settings.renderSize;
  const double start = std::clamp(settings.start, 0.0, info.duration);
  const double end = std::min(info.duration, start + std::max(0.0, settings.maxDuration));
  const int frameCount = std::max(1, static_cast<int>(std::lround((end - start) * settings.frameRate)));

  VideoWriterSettings out;
  out.width = render.width();
  out.height = render.height();
  out.frameRate = settings.frameRate;
  out.videoBitRate = settings.videoBitRate;
  out.keyFrameInterval = settings.keyFrameInterval;
  out.audioBitRate = settings.audioBitRate;
  out.audioSampleRate = info.audioCodec.isEmpty() ? 0 : aacRate(info.audioSampleRate);
  out.audioChannels = std::clamp(info.audioChannels, 1, 2);

  std::vector<float> samples;
  if (out.audioSampleRate > 0) {
    auto audio = reader->decodeAudio(start, end - start, out.audioSampleRate, out.audioChannels, error);
    if (!audio) {
      return false;
    }
    samples = std::move(*audio);
  }

  // Written beside nothing the caller sees: a unique name in the sandbox's tmp, moved into place at the end.
  const QString scratch = QDir(fnd::Sandbox::temporaryPath()).filePath(
      QStringLiteral(".export-%1.mp4").arg(fnd::Random::uuidString()));
  QDir().mkpath(fnd::Sandbox::temporaryPath());
  auto writer = VideoWriter::create(scratch, out, error);
  if (!writer || !reader->seek(start, error)) {
    return false;
  }
  const double slack = info.frameRate > 0 ? 0.5 / info.frameRate : 0.001;
  std::optional<VideoFrameReader::Frame> shown;
  std::optional<VideoFrameReader::Frame> upcoming;
  bool ended = false;
  for (int i = 0; i < frameCount; ++i) {
    const double time = start + static_cast<double>(i) / settings.frameRate;
    // The output frame at `time` shows the last source frame that began by then.
    while (!ended && (!upcoming || upcoming->time <= time + slack)) {
      if (upcoming) {
        shown = std::move(upcoming);
        upcoming.reset();
      }
      fnd::Error failure;
      upcoming = reader->nextFrame(&failure);
      if (!upcoming) {
        ended = true;
        if (!failure.domain.isEmpty() && !shown) {
          *error = failure;
          return false;
        }
      }
    }
    if (!shown && upcoming) {
      shown = upcoming;
    }
    if (!shown) {
      *error = videoError(VideoErrorCode::Damaged, QStringLiteral("no picture could be decoded"));
      return false;
    }
    if (!writer->addFrame(shown->image.copy(crop), error)) {
      return false;
    }
    if (progress) {
      progress(static_cast<double>(i + 1) / frameCount);
    }
  }
  const auto total = static_cast<qint64>(samples.size()) / out.audioChannels;
  if (!writer->addAudio(samples.data(), total, error) || !writer->finish(error)) {
    return false;
  }
  writer.reset();
  QFile::remove(destination);
  if (!QFile::rename(scratch, destination)) {
    QFile::remove(scratch);
    *error = videoError(VideoErrorCode::WriteFailed, QStringLiteral("cannot move the export to %1").arg(destination));
    return false;
  }
  return true;
}

void VideoExport::exportAsynchronously(const QString& source, const QString& destination,
                                       const VideoExportSettings& settings, Progress progress, Completion completion) {
  fnd::DispatchQueue::globalQueue()->async([source, destination, settings, progress = std::move(progress),
                                            completion = std::move(completion)] {
    fnd::Error error;
    const auto report = [progress](double fraction) {
      if (progress) {
        fnd::DispatchQueue::mainQueue()->async([progress, fraction] { progress(fraction); });
      }
    };
    const bool done = exportFile(source, destination, settings, &error, report);
    fnd::DispatchQueue::mainQueue()->async([completion, done, error] {
      if (completion) {
        completion(done ? std::nullopt : std::optional<fnd::Error>(error));
      }
    });
  });
}

}  // namespace media
