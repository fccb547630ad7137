#pragma once

#include "Platform/Media/VideoProbe.h"

#include <QRect>

#include <functional>
#include <optional>

namespace media {

// A re-encoding of a movie's first video and audio tracks to H.264 + AAC in a fast-start MPEG-4 file: the
// track's turn applied to the pixels, an optional time range and an optional crop of the upright picture.
struct VideoExportSettings {
  double start = 0;
  double maxDuration = 15;
  // In the upright picture's pixels; empty: the whole picture.
  QRect crop{};
  // Empty: the crop's size.
  QSize renderSize{};
  int frameRate = 15;
  int videoBitRate = 500000;
  int keyFrameInterval = 15;
  int audioBitRate = 64000;
};

class VideoExport final {
 public:
  using Progress = std::function<void(double fraction)>;
  using Completion = std::function<void(std::optional<fnd::Error> error)>;

  // The largest centred square of a picture, moved by `offset` pixels along its longer side (clamped inside).
  [[nodiscard]] static QRect squareCrop(const QSize& upright, int offset = 0);

  // Runs on the calling thread; the result appears at `destination` only when complete.
  static bool exportFile(const QString& source, const QString& destination, const VideoExportSettings& settings,
                         fnd::Error* error, const Progress& progress = {}, const VideoLimits& limits = {});
  // Runs on a background queue; progress and completion arrive on the main run loop.
  static void exportAsynchronously(const QString& source, const QString& destination,
                                   const VideoExportSettings& settings, Progress progress, Completion completion);
};

}  // namespace media
