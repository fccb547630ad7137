#include "Platform/Media/VideoWriter.h"

#include "Platform/Media/MediaCodecs.h"

namespace media {

struct VideoWriter::State {
  std::unique_ptr<VideoEncoding> encoder;
};

VideoWriter::VideoWriter(std::unique_ptr<State> state) : d_(std::move(state)) {}
VideoWriter::~VideoWriter() = default;

const VideoWriterSettings& VideoWriter::settings() const { return d_->encoder->settings(); }
qint64 VideoWriter::framesWritten() const { return d_->encoder->framesWritten(); }

std::unique_ptr<VideoWriter> VideoWriter::create(const QString& path, const VideoWriterSettings& settings,
                                                 fnd::Error* error) {
  const MediaCodecs* codecs = videoCodecs(error);
  if (!codecs) {
    return nullptr;
  }
  auto encoder = codecs->createVideo(path, settings, error);
  if (!encoder) {
    return nullptr;
  }
  return std::unique_ptr<VideoWriter>(new VideoWriter(std::make_unique<State>(State{std::move(encoder)})));
}

bool VideoWriter::addFrame(const QImage& image, fnd::Error* error) { return d_->encoder->addFrame(image, error); }

bool VideoWriter::addAudio(const float* samples, qint64 frames, fnd::Error* error) {
  return d_->encoder->addAudio(samples, frames, error);
}

bool VideoWriter::finish(fnd::Error* error) { return d_->encoder->finish(error); }

}  // namespace media
