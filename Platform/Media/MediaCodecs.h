#pragma once

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/MediaSupport.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Platform/Media/VideoProbe.h"
#include "Platform/Media/VideoWriter.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// FFmpeg and the AMR encoder, with the hundred-odd libraries they bring, live in a shared module of their own
// (Platform/Media/Codecs), opened on the first call that needs them: a process that never touches a sound or a
// movie does not map them at start. The layer's classes forward to the interfaces here; the module builds with
// the same compiler, flags and sanitizers, so C++ types cross as they are.
namespace media {

// An opened movie, as VideoFrameReader describes it.
class VideoDecoding {
 public:
  virtual ~VideoDecoding() = default;
  [[nodiscard]] virtual const VideoInfo& info() const = 0;
  [[nodiscard]] virtual std::optional<VideoFrameReader::Frame> nextFrame(fnd::Error* error) = 0;
  virtual bool seek(double seconds, fnd::Error* error) = 0;
  [[nodiscard]] virtual std::optional<VideoFrameReader::Frame> frameAt(double seconds, fnd::Error* error) = 0;
  [[nodiscard]] virtual std::optional<std::vector<float>> decodeAudio(double start, double duration, int sampleRate,
                                                                      int channels, fnd::Error* error) = 0;
};

// A movie being written, as VideoWriter describes it; removes an unfinished file when it goes.
class VideoEncoding {
 public:
  virtual ~VideoEncoding() = default;
  [[nodiscard]] virtual const VideoWriterSettings& settings() const = 0;
  virtual bool addFrame(const QImage& image, fnd::Error* error) = 0;
  virtual bool addAudio(const float* samples, qint64 frames, fnd::Error* error) = 0;
  [[nodiscard]] virtual qint64 framesWritten() const = 0;
  virtual bool finish(fnd::Error* error) = 0;
};

// Everything the module does; one instance for the life of the process, any thread.
class MediaCodecs {
 public:
  virtual ~MediaCodecs() = default;
  [[nodiscard]] virtual std::optional<AudioInfo> probeAudio(const QString& path, fnd::Error* error,
                                                            const InputLimits& limits) const = 0;
  [[nodiscard]] virtual std::optional<AudioPcm> decodeAudio(const QString& path, fnd::Error* error, int channels,
                                                            const InputLimits& limits) const = 0;
  virtual std::optional<AudioEncodeResult> writeAudio(const QString& path, const AudioPcm& pcm,
                                                      const AudioEncodeSettings& settings, fnd::Error* error) const = 0;
  [[nodiscard]] virtual std::optional<AudioPcm> resampleAudio(const AudioPcm& pcm, int sampleRate, int channels,
                                                              fnd::Error* error) const = 0;
  [[nodiscard]] virtual std::unique_ptr<VideoDecoding> openVideo(const QString& path, fnd::Error* error,
                                                                 const VideoLimits& limits) const = 0;
  [[nodiscard]] virtual std::unique_ptr<VideoDecoding> openVideoData(QByteArray data, fnd::Error* error,
                                                                     const VideoLimits& limits) const = 0;
  [[nodiscard]] virtual std::unique_ptr<VideoEncoding> createVideo(const QString& path,
                                                                   const VideoWriterSettings& settings,
                                                                   fnd::Error* error) const = 0;
};

// The module's one exported function (extern "C").
#define KORRIN_MEDIA_CODECS_ENTRY korrin_media_codecs_v1
inline constexpr char kMediaCodecsEntry[] = KORRIN_MODULE_ENTRY_NAME(KORRIN_MEDIA_CODECS_ENTRY);
// The module's file name, as the build makes it.
inline constexpr char kMediaCodecsFileName[] = "libkorrin_media_codecs.so";

// The codecs, the module opened on the first call. When it cannot be opened: nullptr, `reason` says why (and
// the console has said so, once per place looked at), and the caller fails its operation with that reason.
[[nodiscard]] const MediaCodecs* mediaCodecs(QString* reason);
// The same for a sound's or a movie's call: when the module cannot be opened, `error` says why in the caller's
// terms (kErrorUnavailable, VideoErrorCode::Unavailable).
[[nodiscard]] const MediaCodecs* audioCodecs(fnd::Error* error);
[[nodiscard]] const MediaCodecs* videoCodecs(fnd::Error* error);

// The module file the next calls use; empty returns to the usual search (beside the executable, then where the
// build put it). Tests point it at a missing file to see the layer without its codecs. A module once opened
// stays open.
void setMediaCodecsModule(const QString& path);

}  // namespace media
