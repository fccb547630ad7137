#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <chrono>
#include <memory>
#include <utility>

// FFmpeg's own types, named only so the layer's .cpp files can pass them between helpers; no caller outside
// Platform/Media sees them.
struct AVFormatContext;

namespace media {

// Errors of the media layer. Outside input (a file from the service or the partner) that cannot be read gives
// one of these with a description naming what went wrong; nothing throws.
inline const QString kErrorDomain = QStringLiteral("KorrinMediaErrorDomain");
enum ErrorCode : int {
  kErrorOpen = 1,          // missing, unreadable or not a regular file
  kErrorFormat = 2,        // no container or stream we can read
  kErrorDecode = 3,        // damaged or truncated stream
  kErrorEncode = 4,        // the encoder or the muxer refused
  kErrorTooLarge = 5,      // above the size or length limit
  kErrorTimedOut = 6,      // reading took longer than its time limit
  kErrorUnsupported = 7,   // a setting nobody here can honour
  kErrorBusy = 8,          // the device is already in use
  kErrorNotPermitted = 9,  // the session or permission does not allow it
  // The chat client's "recording too short": the same number, so the client passes it on unchanged.
  kErrorTooShort = 1031,
};

[[nodiscard]] fnd::Error makeError(int code, const QString& description);
// An FFmpeg return value as our error: `what` says which step failed; AVERROR_EXIT from the interrupt callback
// becomes kErrorTimedOut, others `fallbackCode` with FFmpeg's text appended.
[[nodiscard]] fnd::Error ffmpegError(int averror, int fallbackCode, const QString& what);
// FFmpeg's own text for a return value.
[[nodiscard]] QString ffmpegText(int averror);

// Limits on reading outside input, so a huge or hostile file ends in an error instead of a hang.
struct InputLimits {
  qint64 maxFileBytes = 256LL * 1024 * 1024;
  double maxMediaSeconds = 2 * 3600.0;                      // longest duration decoded
  std::chrono::milliseconds maxReadTime{15000};             // wall time for open and decode
  long long probeBytes = 5 * 1000 * 1000;                   // what the container probe may read
};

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

// A fresh path in the sandbox's tmp/: the stem, a unique part, the extension (with its dot). Never the same
// path twice in a process, so one recording cannot overwrite another.
[[nodiscard]] QString uniqueTemporaryPath(const QString& stem, const QString& extension);

// Removes its file when it goes, unless released.
class TemporaryFile final {
 public:
  explicit TemporaryFile(QString path) : path_(std::move(path)) {}
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  [[nodiscard]] const QString& path() const { return path_; }
  QString release() { return std::exchange(path_, QString()); }

 private:
  QString path_;
};

// FFmpeg logs to stderr by default; the layer reports through its errors instead. Idempotent.
void quietFfmpegLogs();

}  // namespace media
