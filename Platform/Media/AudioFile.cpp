#include "Platform/Media/AudioFile.h"

#include "Platform/Media/MediaCodecs.h"

namespace media {

std::optional<AudioInfo> AudioFile::probe(const QString& path, fnd::Error* error, const InputLimits& limits) {
  const MediaCodecs* codecs = audioCodecs(error);
  return codecs ? codecs->probeAudio(path, error, limits) : std::nullopt;
}

std::optional<AudioPcm> AudioFile::decode(const QString& path, fnd::Error* error, int channels,
                                          const InputLimits& limits) {
  const MediaCodecs* codecs = audioCodecs(error);
  return codecs ? codecs->decodeAudio(path, error, channels, limits) : std::nullopt;
}

std::optional<AudioEncodeResult> AudioFile::write(const QString& path, const AudioPcm& pcm,
                                                  const AudioEncodeSettings& settings, fnd::Error* error) {
  const MediaCodecs* codecs = audioCodecs(error);
  return codecs ? codecs->writeAudio(path, pcm, settings, error) : std::nullopt;
}

std::optional<AudioPcm> AudioFile::resample(const AudioPcm& pcm, int sampleRate, int channels, fnd::Error* error) {
  if (pcm.sampleRate == sampleRate && pcm.channels == channels) {
    return pcm;
  }
  const MediaCodecs* codecs = audioCodecs(error);
  return codecs ? codecs->resampleAudio(pcm, sampleRate, channels, error) : std::nullopt;
}

}  // namespace media
