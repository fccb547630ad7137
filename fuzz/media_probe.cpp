// Container parsing of movies from outside: any bytes give a described movie within the limits or an error,
// and a movie that opened gives its first picture within the same limits or an error.
#include "Platform/Media/VideoFrameReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  media::VideoLimits limits;
  limits.maxSide = 1024;
  limits.maxPixels = 1024 * 1024;
  limits.callTimeout = 5;
  fnd::Error error;
  auto reader = media::VideoFrameReader::openData(
      QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error, limits);
  if (!reader) {
    if (error.domain != media::kVideoErrorDomain || error.localizedDescription().isEmpty()) {
      std::abort();
    }
    return 0;
  }
  const media::VideoInfo& info = reader->info();
  const QSize natural = info.naturalSize;
  if (natural.width() <= 0 || natural.height() <= 0 || natural.width() > limits.maxSide ||
      natural.height() > limits.maxSide || info.rotation % 90 != 0 || info.rotation < 0 || info.rotation >= 360 ||
      !std::isfinite(info.duration) || info.duration < 0 || info.duration > limits.maxDuration) {
    std::abort();
  }
  const auto frame = reader->frameAt(0, &error);
  if (frame) {
    const QSize shown = frame->image.size();
    if (shown.isEmpty() || qint64{shown.width()} * shown.height() > limits.maxPixels) {
      std::abort();
    }
  } else if (error.domain != media::kVideoErrorDomain) {
    std::abort();
  }
  return 0;
}
