/*
 * Turns a sound file into an AAC file by decoding it whole into memory, encoding that to a
 * temporary file and renaming the result over the destination. The static convert() does this
 * synchronously; start() queues it and posts the outcome to the main run loop. The cancel flag is
 * shared with the queued work and is never cleared, so start() after cancel() converts nothing.
 */
#include "Platform/Media/AacConverter.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Media/MediaSupport.h"

#include <QFile>

#include <cstdio>

namespace media {

AacConverter::AacConverter(Passkey, QString source, QString destination)
    : source_(std::move(source)), destination_(std::move(destination)) {}

std::shared_ptr<AacConverter> AacConverter::create(QString source, QString destination) {
  return std::make_shared<AacConverter>(Passkey{}, std::move(source), std::move(destination));
}

std::optional<AudioEncodeResult> AacConverter::convert(const QString& source, const QString& destination,
                                                       fnd::Error* error, const InputLimits& limits) {
  const auto pcm = AudioFile::decode(source, error, 0, limits);
  if (!pcm) {
    return std::nullopt;
  }
  // Written in the sandbox's tmp/ and renamed over the destination: a reader sees the old file or the new one.
  TemporaryFile partial(uniqueTemporaryPath(QStringLiteral("aac"), QStringLiteral(".m4a")));
  AudioEncodeSettings settings;
  settings.format = AudioFileFormat::AacM4a;
  settings.channels = pcm->channels;
  auto result = AudioFile::write(partial.path(), *pcm, settings, error);
  if (!result) {
    return std::nullopt;
  }
  const QByteArray from = QFile::encodeName(partial.path());
  const QByteArray to = QFile::encodeName(destination);
  // std::rename replaces an existing file, which QFile::rename refuses to do. It fails across file
  // systems, reported here as kErrorEncode.
  if (std::rename(from.constData(), to.constData()) != 0) {
    if (error != nullptr) {
      *error = makeError(kErrorEncode, QStringLiteral("cannot write %1").arg(destination));
    }
    return std::nullopt;
  }
  partial.release();
  return result;
}

void AacConverter::start() {
  std::weak_ptr<AacConverter> weak = weak_from_this();
  auto cancelled = cancelled_;
  // Captures copies and a weak pointer, not `this`, so the work does not keep the converter alive.
  // Cancelling once convert() has begun only silences the callbacks: the destination is still
  // replaced.
  fnd::DispatchQueue::globalQueue()->async([weak, cancelled, source = source_, destination = destination_] {
    if (cancelled->load()) {
      return;
    }
    fnd::Error error;
    auto result = convert(source, destination, &error);
    fnd::RunLoop::main().post([weak, cancelled, result, error] {
      const auto self = weak.lock();
      // Checked again because cancel() may have come during the conversion.
      if (!self || cancelled->load()) {
        return;
      }
      if (result) {
        if (self->onSuccess) {
          self->onSuccess(*result);
        }
      } else if (self->onFailure) {
        self->onFailure(error);
      }
    });
  });
}

}  // namespace media
