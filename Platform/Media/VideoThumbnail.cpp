#include "Platform/Media/VideoThumbnail.h"

#include "Platform/Media/VideoFrameReader.h"

namespace media {

ui::Image::Ptr VideoThumbnail::imageAtTime(const QString& path, double seconds, fnd::Error* error,
                                           const VideoLimits& limits) {
  auto reader = VideoFrameReader::open(path, error, limits);
  auto frame = reader ? reader->frameAt(seconds, error) : std::nullopt;
  return frame ? ui::Image::make(std::move(frame->image)) : nullptr;
}

QImage VideoThumbnail::bitmapAtTime(const QByteArray& data, double seconds, fnd::Error* error,
                                    const VideoLimits& limits) {
  auto reader = VideoFrameReader::openData(data, error, limits);
  auto frame = reader ? reader->frameAt(seconds, error) : std::nullopt;
  return frame ? std::move(frame->image) : QImage();
}

}  // namespace media
