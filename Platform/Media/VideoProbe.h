#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace media {

inline const QString kVideoErrorDomain = QStringLiteral("media.video");

enum class VideoErrorCode : int {
  NotFound = 1,
  TooLarge = 2,      // over the byte, side or pixel limit
  NotAMovie = 3,     // no container we can read
  NoVideoTrack = 4,
  Damaged = 5,       // the container opened but no usable frame came out
  TimedOut = 6,
  EncodeFailed = 7,
  WriteFailed = 8,
  Unavailable = 9,   // the codec module could not be loaded
};

// Inline: the codec module makes these errors too, and links nothing of the layer.
[[nodiscard]] inline fnd::Error videoError(VideoErrorCode code, const QString& message) {
  return fnd::Error{kVideoErrorDomain, static_cast<long long>(code), {{fnd::kLocalizedDescriptionKey, message}}};
}

// Bounds on what a file from outside may cost us. The time-outs are real seconds per call, a guard against
// a file built to stall the parser, not a playback measure.
struct VideoLimits {
  qint64 maxBytes = qint64{1} << 30;
  int maxSide = 4096;
  qint64 maxPixels = qint64{4096} * 2304;
  double maxDuration = 6 * 3600.0;
  double callTimeout = 10.0;
  // Packets read without a picture before the file is called damaged.
  int maxPacketsWithoutFrame = 2000;
};

struct VideoInfo {
  double duration = 0;
  // The first video track's natural (stored) size and the clockwise turn that shows it upright.
  QSize naturalSize;
  int rotation = 0;
  double frameRate = 0;
  QString videoCodec;
  QString audioCodec;  // empty without an audio track
  int audioSampleRate = 0;
  int audioChannels = 0;

  // The size as shown: natural size with a quarter turn applied.
  [[nodiscard]] QSize displaySize() const {
    return rotation % 180 == 0 ? naturalSize : naturalSize.transposed();
  }
};

class VideoProbe final {
 public:
  [[nodiscard]] static std::optional<VideoInfo> probeFile(const QString& path, fnd::Error* error,
                                                          const VideoLimits& limits = {});
  [[nodiscard]] static std::optional<VideoInfo> probeData(const QByteArray& data, fnd::Error* error,
                                                          const VideoLimits& limits = {});
};

}  // namespace media
