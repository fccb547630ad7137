#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <chrono>
#include <memory>
#include <utility>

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
  kErrorUnavailable = 10,  // the codec module could not be loaded
  // The chat client's "recording too short": the same number, so the client passes it on unchanged.
  kErrorTooShort = 1031,
};

// Inline: the codec module makes these errors too, and links nothing of the layer.
[[nodiscard]] inline fnd::Error makeError(int code, const QString& description) {
  return fnd::Error{kErrorDomain, code, {{fnd::kLocalizedDescriptionKey, description}}};
}

// Limits on reading outside input, so a huge or hostile file ends in an error instead of a hang.
struct InputLimits {
  qint64 maxFileBytes = 256LL * 1024 * 1024;
  double maxMediaSeconds = 2 * 3600.0;                      // longest duration decoded
  std::chrono::milliseconds maxReadTime{15000};             // wall time for open and decode
  long long probeBytes = 5 * 1000 * 1000;                   // what the container probe may read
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

}  // namespace media
