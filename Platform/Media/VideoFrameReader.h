#pragma once

#include "Platform/Media/VideoProbe.h"

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

namespace media {

// Decodes the first video track of a file (or of bytes in memory) one frame at a time, upright (the track's
// turn applied), within VideoLimits. Not thread-safe; one reader per thread.
class VideoFrameReader final {
 public:
  struct Frame {
    QImage image;
    double time = 0;  // seconds from the start of the movie
  };

  [[nodiscard]] static std::unique_ptr<VideoFrameReader> open(const QString& path, fnd::Error* error,
                                                              const VideoLimits& limits = {});
  [[nodiscard]] static std::unique_ptr<VideoFrameReader> openData(QByteArray data, fnd::Error* error,
                                                                  const VideoLimits& limits = {});
  ~VideoFrameReader();
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  [[nodiscard]] const VideoInfo& info() const;

  // The next frame in presentation order; nullopt at the end (error untouched) or on failure (error set).
  [[nodiscard]] std::optional<Frame> nextFrame(fnd::Error* error);
  // Positions at the key frame at or before `seconds`; nextFrame continues from there.
  bool seek(double seconds, fnd::Error* error);
  // The frame shown at `seconds`: the last one starting at or before it (the first frame for earlier times,
  // the last for later ones).
  [[nodiscard]] std::optional<Frame> frameAt(double seconds, fnd::Error* error);

  // The audio track's samples from `start` for `duration` seconds, interleaved float at the given rate and
  // channel count; empty without an audio track. Leaves the video position at the start.
  [[nodiscard]] std::optional<std::vector<float>> decodeAudio(double start, double duration, int sampleRate,
                                                              int channels, fnd::Error* error);

 private:
  struct State;
  explicit VideoFrameReader(std::unique_ptr<State> state);
  std::unique_ptr<State> d_;
};

}  // namespace media
