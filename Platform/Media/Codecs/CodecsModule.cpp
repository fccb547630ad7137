#include "Platform/Media/Codecs/Codecs.h"

namespace media::codecs {
namespace {

class FfmpegCodecs final : public MediaCodecs {
 public:
  std::optional<AudioInfo> probeAudio(const QString& path, fnd::Error* error,
                                      const InputLimits& limits) const override {
    return codecs::probeAudio(path, error, limits);
  }
  std::optional<AudioPcm> decodeAudio(const QString& path, fnd::Error* error, int channels,
                                      const InputLimits& limits) const override {
    return codecs::decodeAudio(path, error, channels, limits);
  }
  std::optional<AudioEncodeResult> writeAudio(const QString& path, const AudioPcm& pcm,
                                              const AudioEncodeSettings& settings, fnd::Error* error) const override {
    return codecs::writeAudio(path, pcm, settings, error);
  }
  std::optional<AudioPcm> resampleAudio(const AudioPcm& pcm, int sampleRate, int channels,
                                        fnd::Error* error) const override {
    return codecs::resampleAudio(pcm, sampleRate, channels, error);
  }
  std::unique_ptr<VideoDecoding> openVideo(const QString& path, fnd::Error* error,
                                           const VideoLimits& limits) const override {
    return codecs::openVideo(path, error, limits);
  }
  std::unique_ptr<VideoDecoding> openVideoData(QByteArray data, fnd::Error* error,
                                               const VideoLimits& limits) const override {
    return codecs::openVideoData(std::move(data), error, limits);
  }
  std::unique_ptr<VideoEncoding> createVideo(const QString& path, const VideoWriterSettings& settings,
                                             fnd::Error* error) const override {
    return codecs::createVideo(path, settings, error);
  }
};

}  // namespace
}  // namespace media::codecs

// The module is built with hidden visibility: this is all it shows.
extern "C" __attribute__((visibility("default"))) const media::MediaCodecs* KORRIN_MEDIA_CODECS_ENTRY() {
  static const media::codecs::FfmpegCodecs codecs;
  return &codecs;
}
