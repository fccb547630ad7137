#pragma once

#include "Platform/Foundation/Error.h"

#include <QImage>
#include <QString>

#include <memory>

namespace media {

struct VideoWriterSettings {
  // Even sides: H.264 with 4:2:0 chroma needs them; odd sizes are rounded down.
  int width = 0;
  int height = 0;
  int frameRate = 12;
  int videoBitRate = 500000;
  int keyFrameInterval = 12;
  // Clockwise turn recorded in the track's display matrix (a phone held upright records 90).
  int rotation = 0;
  // 0: no audio track.
  int audioSampleRate = 44100;
  int audioChannels = 1;
  int audioBitRate = 32000;
};

// Writes H.264 (+ AAC) into an MPEG-4 file laid out for playback while downloading. Frames are taken at the
// settings' frame rate in the order given. An unfinished or failed file is removed.
class VideoWriter final {
 public:
  [[nodiscard]] static std::unique_ptr<VideoWriter> create(const QString& path, const VideoWriterSettings& settings,
                                                           fnd::Error* error);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  [[nodiscard]] const VideoWriterSettings& settings() const;
  // Scaled to the settings' size when it differs.
  bool addFrame(const QImage& image, fnd::Error* error);
  // Interleaved float samples at the settings' rate and channel count.
  bool addAudio(const float* samples, qint64 frames, fnd::Error* error);
  [[nodiscard]] qint64 framesWritten() const;
  bool finish(fnd::Error* error);

 private:
  struct State;
  explicit VideoWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> d_;
};

}  // namespace media
