#include "Platform/Media/VideoFrameReader.h"

#include "Platform/Media/MediaCodecs.h"

namespace media {

struct VideoFrameReader::State {
  std::unique_ptr<VideoDecoding> decoder;
};

VideoFrameReader::VideoFrameReader(std::unique_ptr<State> state) : d_(std::move(state)) {}
VideoFrameReader::~VideoFrameReader() = default;

const VideoInfo& VideoFrameReader::info() const { return d_->decoder->info(); }

std::unique_ptr<VideoFrameReader> VideoFrameReader::open(const QString& path, fnd::Error* error,
                                                         const VideoLimits& limits) {
  const MediaCodecs* codecs = videoCodecs(error);
  auto decoder = codecs ? codecs->openVideo(path, error, limits) : nullptr;
  if (!decoder) {
    return nullptr;
  }
  return std::unique_ptr<VideoFrameReader>(new VideoFrameReader(std::make_unique<State>(State{std::move(decoder)})));
}

std::unique_ptr<VideoFrameReader> VideoFrameReader::openData(QByteArray data, fnd::Error* error,
                                                             const VideoLimits& limits) {
  const MediaCodecs* codecs = videoCodecs(error);
  auto decoder = codecs ? codecs->openVideoData(std::move(data), error, limits) : nullptr;
  if (!decoder) {
    return nullptr;
  }
  return std::unique_ptr<VideoFrameReader>(new VideoFrameReader(std::make_unique<State>(State{std::move(decoder)})));
}

std::optional<VideoFrameReader::Frame> VideoFrameReader::nextFrame(fnd::Error* error) {
  return d_->decoder->nextFrame(error);
}

bool VideoFrameReader::seek(double seconds, fnd::Error* error) { return d_->decoder->seek(seconds, error); }

std::optional<VideoFrameReader::Frame> VideoFrameReader::frameAt(double seconds, fnd::Error* error) {
  return d_->decoder->frameAt(seconds, error);
}

std::optional<std::vector<float>> VideoFrameReader::decodeAudio(double start, double duration, int sampleRate,
                                                                int channels, fnd::Error* error) {
  return d_->decoder->decodeAudio(start, duration, sampleRate, channels, error);
}

std::optional<VideoInfo> VideoProbe::probeFile(const QString& path, fnd::Error* error, const VideoLimits& limits) {
  auto reader = VideoFrameReader::open(path, error, limits);
  return reader ? std::optional<VideoInfo>(reader->info()) : std::nullopt;
}

std::optional<VideoInfo> VideoProbe::probeData(const QByteArray& data, fnd::Error* error, const VideoLimits& limits) {
  auto reader = VideoFrameReader::openData(data, error, limits);
  return reader ? std::optional<VideoInfo>(reader->info()) : std::nullopt;
}

}  // namespace media
