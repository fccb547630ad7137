#pragma once

#include "Platform/Media/VideoProbe.h"
#include "Platform/UI/Drawing/Image.h"

#include <QImage>

namespace media {

// Stills of a movie: the frame shown at a time, upright.
class VideoThumbnail final {
 public:
  [[nodiscard]] static ui::Image::Ptr imageAtTime(const QString& path, double seconds, fnd::Error* error,
                                                  const VideoLimits& limits = {});
  [[nodiscard]] static QImage bitmapAtTime(const QByteArray& data, double seconds, fnd::Error* error,
                                           const VideoLimits& limits = {});
};

}  // namespace media
