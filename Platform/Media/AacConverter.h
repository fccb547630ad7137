#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Media/AudioFile.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace media {

// Converts a sound file (whatever the layer decodes) into AAC in an MPEG-4 audio file (.m4a) with the
// source's channel count; rate and bit rate are the encoder's defaults for the source (its rate, or the nearest
// AAC rate). The work runs on a thread of its own; success or failure is reported on the main run loop, and
// never after cancel() or once the converter is gone. The destination is replaced only by a whole file.
class AacConverter final : public std::enable_shared_from_this<AacConverter> {
 public:
  static std::shared_ptr<AacConverter> create(QString source, QString destination);

  std::function<void(const AudioEncodeResult&)> onSuccess;
  std::function<void(const fnd::Error&)> onFailure;

  void start();
  void cancel() { cancelled_->store(true); }
  [[nodiscard]] const QString& source() const { return source_; }
  [[nodiscard]] const QString& destination() const { return destination_; }

  // The same work on the caller's thread.
  static std::optional<AudioEncodeResult> convert(const QString& source, const QString& destination,
                                                  fnd::Error* error = nullptr, const InputLimits& limits = {});

 private:
  struct Passkey {};

 public:
  AacConverter(Passkey, QString source, QString destination);

 private:
  QString source_;
  QString destination_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace media
