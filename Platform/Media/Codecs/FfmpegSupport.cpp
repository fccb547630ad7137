#include "Platform/Media/Codecs/FfmpegSupport.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace media::codecs {

fnd::Error ffmpegError(int averror, int fallbackCode, const QString& what) {
  if (averror == AVERROR_EXIT) {
    return makeError(kErrorTimedOut, what + QStringLiteral(": took too long"));
  }
  return makeError(fallbackCode, what + QStringLiteral(": ") + ffmpegText(averror));
}

QString ffmpegText(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, text, sizeof text);
  return QString::fromUtf8(text);
}

InputFile::InputFile(QString path, const InputLimits& limits)
    : path_(std::move(path)), limits_(limits), deadline_(std::chrono::steady_clock::now() + limits.maxReadTime) {}

InputFile::~InputFile() {
  if (context_ != nullptr) {
    avformat_close_input(&context_);
  }
}

int InputFile::interrupt(void* opaque) { return static_cast<const InputFile*>(opaque)->pastDeadline() ? 1 : 0; }

std::unique_ptr<InputFile> InputFile::open(const QString& path, const InputLimits& limits, fnd::Error* error) {
  quietFfmpegLogs();
  auto fail = [error](fnd::Error e) {
    if (error != nullptr) {
      *error = std::move(e);
    }
    return std::unique_ptr<InputFile>();
  };
  const QFileInfo info(path);
  // Only regular files: a device or a pipe named by a hostile path could be read forever.
  if (path.isEmpty() || !info.exists() || !info.isFile()) {
    return fail(makeError(kErrorOpen, QStringLiteral("not a media file: %1").arg(path)));
  }
  if (info.size() > limits.maxFileBytes) {
    return fail(makeError(kErrorTooLarge, QStringLiteral("media file too large (%1 bytes): %2").arg(info.size()).arg(path)));
  }
  if (info.size() == 0) {
    return fail(makeError(kErrorFormat, QStringLiteral("empty media file: %1").arg(path)));
  }
  std::unique_ptr<InputFile> file(new InputFile(path, limits));
  AVFormatContext* context = avformat_alloc_context();
  if (context == nullptr) {
    return fail(makeError(kErrorOpen, QStringLiteral("out of memory opening %1").arg(path)));
  }
  context->interrupt_callback.callback = &InputFile::interrupt;
  context->interrupt_callback.opaque = file.get();
  context->probesize = limits.probeBytes;
  context->max_analyze_duration = 5 * AV_TIME_BASE;
  AVDictionary* options = nullptr;
  // Plain files only: a playlist or a reference inside a hostile file must not open other files or addresses.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const QByteArray native = QFile::encodeName(path);
  int rc = avformat_open_input(&context, native.constData(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) {
    return fail(ffmpegError(rc, kErrorFormat, QStringLiteral("cannot open %1").arg(path)));
  }
  file->context_ = context;
  rc = avformat_find_stream_info(context, nullptr);
  if (rc < 0) {
    return fail(ffmpegError(rc, kErrorFormat, QStringLiteral("cannot read the streams of %1").arg(path)));
  }
  return file;
}

void quietFfmpegLogs() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace media::codecs
