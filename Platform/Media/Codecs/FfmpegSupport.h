#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Media/MediaSupport.h"
#include "Platform/Media/VideoProbe.h"

#include <QString>

#include <chrono>
#include <memory>
#include <utility>

struct AVFormatContext;

// Helpers of the codec module's files; nothing outside Platform/Media/Codecs sees FFmpeg's types.
namespace media::codecs {

// An FFmpeg return value as our error: `what` says which step failed; AVERROR_EXIT from the interrupt callback
// becomes kErrorTimedOut, others `fallbackCode` with FFmpeg's text appended.
[[nodiscard]] fnd::Error ffmpegError(int averror, int fallbackCode, const QString& what);
// Sets `out` when the caller asked for the error.
inline void setError(fnd::Error* out, fnd::Error error) {
  if (out != nullptr) {
    *out = std::move(error);
  }
}
inline void setError(fnd::Error* out, VideoErrorCode code, const QString& message) {
  setError(out, videoError(code, message));
}
// FFmpeg's own text for a return value.
[[nodiscard]] QString ffmpegText(int averror);

// An opened input file with its limits in force. Not copyable; closes on destruction.
class InputFile final {
 public:
  static std::unique_ptr<InputFile> open(const QString& path, const InputLimits& limits, fnd::Error* error);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  [[nodiscard]] AVFormatContext* context() const { return context_; }
  [[nodiscard]] const InputLimits& limits() const { return limits_; }
  [[nodiscard]] const QString& path() const { return path_; }
  [[nodiscard]] bool pastDeadline() const { return std::chrono::steady_clock::now() > deadline_; }

 private:
  InputFile(QString path, const InputLimits& limits);
  static int interrupt(void* opaque);

  QString path_;
  InputLimits limits_;
  std::chrono::steady_clock::time_point deadline_;
  AVFormatContext* context_ = nullptr;
};

// FFmpeg logs to stderr by default; the layer reports through its errors instead. Idempotent.
void quietFfmpegLogs();

}  // namespace media::codecs
