#pragma once

#include "Platform/Media/MediaCodecs.h"

// The module's work, one function per entry of MediaCodecs (CodecsModule.cpp gathers them).
namespace media::codecs {

[[nodiscard]] std::optional<AudioInfo> probeAudio(const QString& path, fnd::Error* error, const InputLimits& limits);
[[nodiscard]] std::optional<AudioPcm> decodeAudio(const QString& path, fnd::Error* error, int channels,
                                                  const InputLimits& limits);
std::optional<AudioEncodeResult> writeAudio(const QString& path, const AudioPcm& pcm,
                                            const AudioEncodeSettings& settings, fnd::Error* error);
[[nodiscard]] std::optional<AudioPcm> resampleAudio(const AudioPcm& pcm, int sampleRate, int channels,
                                                    fnd::Error* error);

[[nodiscard]] std::unique_ptr<VideoDecoding> openVideo(const QString& path, fnd::Error* error,
                                                       const VideoLimits& limits);
[[nodiscard]] std::unique_ptr<VideoDecoding> openVideoData(QByteArray data, fnd::Error* error,
                                                           const VideoLimits& limits);
[[nodiscard]] std::unique_ptr<VideoEncoding> createVideo(const QString& path, const VideoWriterSettings& settings,
                                                         fnd::Error* error);

}  // namespace media::codecs
