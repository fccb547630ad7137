#include "Platform/Media/Codecs/Codecs.h"

#include "Platform/Media/Codecs/FfmpegSupport.h"

#include <QFileInfo>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace media::codecs {
namespace {

// Bytes in memory behind an AVIOContext.
struct MemorySource {
  QByteArray data;
  qint64 position = 0;

  static int read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<MemorySource*>(opaque);
    const qint64 left = self->data.size() - self->position;
    if (left <= 0) {
      return AVERROR_EOF;
    }
    const int count = static_cast<int>(std::min<qint64>(left, size));
    std::memcpy(buffer, self->data.constData() + self->position, static_cast<size_t>(count));
    self->position += count;
    return count;
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MemorySource*>(opaque);
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
      return self->data.size();
    }
    qint64 target = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: break;
      case SEEK_CUR: target += self->position; break;
      case SEEK_END: target += self->data.size(); break;
      default: return AVERROR(EINVAL);
    }
    if (target < 0 || target > self->data.size()) {
      return AVERROR(EINVAL);
    }
    self->position = target;
    return target;
  }
};

// The clockwise turn that shows a stream upright, from its display matrix or its "rotate" tag.
int streamRotation(const AVStream* stream) {
  double degrees = 0;
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix && size >= 9 * sizeof(int32_t)) {
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isfinite(counterClockwise)) {
      degrees = -counterClockwise;
    }
  } else if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
    degrees = QString::fromUtf8(tag->value).toDouble();
  }
  int quarter = static_cast<int>(std::lround(degrees / 90.0)) % 4;
  if (quarter < 0) {
    quarter += 4;
  }
  return quarter * 90;
}

using Frame = VideoFrameReader::Frame;

struct DecoderState {
  VideoLimits limits;
  VideoInfo info;
  std::unique_ptr<MemorySource> memory;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int videoIndex = -1;
  int audioIndex = -1;
  bool drained = false;
  std::chrono::steady_clock::time_point deadline;

  ~DecoderState() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  void armDeadline() {
    deadline = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(limits.callTimeout));
  }
  [[nodiscard]] bool pastDeadline() const { return std::chrono::steady_clock::now() > deadline; }

  static int interrupt(void* opaque) { return static_cast<DecoderState*>(opaque)->pastDeadline() ? 1 : 0; }

  double streamSeconds(int64_t timestamp) const {
    const AVStream* stream = format->streams[videoIndex];
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    return static_cast<double>(timestamp - start) * av_q2d(stream->time_base);
  }

  bool openContainer(const char* url, fnd::Error* error) {
    quietFfmpegLogs();
    format = avformat_alloc_context();
    if (!format) {
      setError(error, VideoErrorCode::NotAMovie, QStringLiteral("out of memory"));
      return false;
    }
    format->interrupt_callback = {&DecoderState::interrupt, this};
    // Only the MPEG-4 family, from a plain file: a mislabeled picture or a playlist pointing elsewhere is
    // not a movie here.
    format->format_whitelist = av_strdup("mov");
    format->protocol_whitelist = av_strdup("file");
    format->probesize = 5 * 1024 * 1024;
    format->max_analyze_duration = 5 * AV_TIME_BASE;
    if (memory) {
      constexpr int kBufferSize = 32 * 1024;
      auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
      io = buffer ? avio_alloc_context(buffer, kBufferSize, 0, memory.get(), &MemorySource::read, nullptr,
                                       &MemorySource::seek)
                  : nullptr;
      if (!io) {
        av_free(buffer);
        setError(error, VideoErrorCode::NotAMovie, QStringLiteral("out of memory"));
        return false;
      }
      format->pb = io;
      format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    armDeadline();
    int code = avformat_open_input(&format, url, nullptr, nullptr);
    if (code < 0) {
      // avformat_open_input frees the context on failure.
      format = nullptr;
      setError(error, pastDeadline() ? VideoErrorCode::TimedOut : VideoErrorCode::NotAMovie,
               QStringLiteral("not a movie: %1").arg(ffmpegText(code)));
      return false;
    }
    code = avformat_find_stream_info(format, nullptr);
    if (code < 0) {
      setError(error, pastDeadline() ? VideoErrorCode::TimedOut : VideoErrorCode::Damaged,
               QStringLiteral("unreadable movie: %1").arg(ffmpegText(code)));
      return false;
    }
    return true;
  }

  bool describe(fnd::Error* error) {
    videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) {
      setError(error, VideoErrorCode::NoVideoTrack, QStringLiteral("the file has no video track"));
      return false;
    }
    const AVStream* video = format->streams[videoIndex];
    const AVCodecParameters* params = video->codecpar;
    if (params->width <= 0 || params->height <= 0) {
      setError(error, VideoErrorCode::Damaged, QStringLiteral("the video track has no picture size"));
      return false;
    }
    if (params->width > limits.maxSide || params->height > limits.maxSide ||
        qint64{params->width} * params->height > limits.maxPixels) {
      setError(error, VideoErrorCode::TooLarge,
               QStringLiteral("picture of %1 x %2 is too large").arg(params->width).arg(params->height));
      return false;
    }
    info.naturalSize = QSize(params->width, params->height);
    info.rotation = streamRotation(video);
    info.videoCodec = QString::fromUtf8(avcodec_get_name(params->codec_id));
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0) {
      info.duration = static_cast<double>(video->duration) * av_q2d(video->time_base);
    } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
      info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    if (!std::isfinite(info.duration) || info.duration < 0 || info.duration > limits.maxDuration) {
      setError(error, VideoErrorCode::TooLarge, QStringLiteral("the movie claims an impossible length"));
      return false;
    }
    audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIndex >= 0) {
      const AVCodecParameters* audio = format->streams[audioIndex]->codecpar;
      info.audioCodec = QString::fromUtf8(avcodec_get_name(audio->codec_id));
      info.audioSampleRate = audio->sample_rate;
      info.audioChannels = audio->ch_layout.nb_channels;
    } else {
      audioIndex = -1;
    }
    return true;
  }

  bool openDecoder(fnd::Error* error) {
    const AVCodecParameters* params = format->streams[videoIndex]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
    codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!codec || avcodec_parameters_to_context(codec, params) < 0) {
      setError(error, VideoErrorCode::Damaged, QStringLiteral("no decoder for %1").arg(info.videoCodec));
      return false;
    }
    codec->thread_count = 1;
    codec->max_pixels = limits.maxPixels;
    const int code = avcodec_open2(codec, decoder, nullptr);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (code < 0 || !packet || !frame) {
      setError(error, VideoErrorCode::Damaged, QStringLiteral("cannot decode %1").arg(info.videoCodec));
      return false;
    }
    return true;
  }

  std::optional<QImage> toImage(fnd::Error* error) {
    const int width = frame->width;
    const int height = frame->height;
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        qint64{width} * height > limits.maxPixels) {
      setError(error, VideoErrorCode::Damaged, QStringLiteral("a frame has an impossible size"));
      return std::nullopt;
    }
    scaler = sws_getCachedContext(scaler, width, height, static_cast<AVPixelFormat>(frame->format), width,
                                  height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The converter's vector code writes whole blocks of pixels, past the end of a line whose width is not a
    // multiple of the block (360 pixels: 32 bytes past the last line); it gets room for that, then the picture
    // is cut out.
    constexpr int kBlockPixels = 32;
    QImage padded((width + kBlockPixels - 1) / kBlockPixels * kBlockPixels, height + 1, QImage::Format_RGB32);
    if (!scaler || padded.isNull()) {
      setError(error, VideoErrorCode::Damaged, QStringLiteral("a frame's pixel format cannot be converted"));
      return std::nullopt;
    }
    uint8_t* planes[4] = {padded.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(padded.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, strides);
    QImage image = padded.copy(0, 0, width, height);
    if (info.rotation != 0) {
      image = image.transformed(QTransform().rotate(info.rotation));
    }
    return image;
  }

  // `arm` false: the caller's deadline covers several frames.
  std::optional<Frame> next(fnd::Error* error, bool arm = true) {
    if (arm) {
      armDeadline();
    }
    int packetsWithoutFrame = 0;
    while (true) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received == 0) {
        const int64_t timestamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                                 : frame->pts;
        const double time = timestamp == AV_NOPTS_VALUE ? 0.0 : std::max(0.0, streamSeconds(timestamp));
        auto image = toImage(error);
        av_frame_unref(frame);
        if (!image) {
          return std::nullopt;
        }
        return Frame{std::move(*image), time};
      }
      if (received == AVERROR_EOF) {
        return std::nullopt;
      }
      if (received != AVERROR(EAGAIN)) {
        setError(error, VideoErrorCode::Damaged, QStringLiteral("damaged video: %1").arg(ffmpegText(received)));
        return std::nullopt;
      }
      if (pastDeadline()) {
        setError(error, VideoErrorCode::TimedOut, QStringLiteral("decoding took too long"));
        return std::nullopt;
      }
      if (drained) {
        return std::nullopt;
      }
      if (++packetsWithoutFrame > limits.maxPacketsWithoutFrame) {
        setError(error, VideoErrorCode::Damaged, QStringLiteral("no picture in the video track"));
        return std::nullopt;
      }
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        if (pastDeadline()) {
          setError(error, VideoErrorCode::TimedOut, QStringLiteral("reading took too long"));
          return std::nullopt;
        }
        drained = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (packet->stream_index == videoIndex) {
        // A packet the decoder refuses is skipped; a file with nothing but such packets ends up damaged.
        avcodec_send_packet(codec, packet);
      }
      av_packet_unref(packet);
    }
  }

  bool seekTo(double seconds, fnd::Error* error) {
    armDeadline();
    const AVStream* stream = format->streams[videoIndex];
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const auto target = start + static_cast<int64_t>(std::max(0.0, seconds) / av_q2d(stream->time_base));
    const int code = av_seek_frame(format, videoIndex, target, AVSEEK_FLAG_BACKWARD);
    if (code < 0 && av_seek_frame(format, videoIndex, start, AVSEEK_FLAG_BACKWARD) < 0) {
      setError(error, VideoErrorCode::Damaged, QStringLiteral("cannot seek: %1").arg(ffmpegText(code)));
      return false;
    }
    avcodec_flush_buffers(codec);
    drained = false;
    return true;
  }
};

class FfmpegVideoDecoder final : public VideoDecoding {
 public:
  explicit FfmpegVideoDecoder(std::unique_ptr<DecoderState> state) : d_(std::move(state)) {}

  const VideoInfo& info() const override { return d_->info; }
  std::optional<Frame> nextFrame(fnd::Error* error) override { return d_->next(error); }
  bool seek(double seconds, fnd::Error* error) override { return d_->seekTo(seconds, error); }

  std::optional<Frame> frameAt(double seconds, fnd::Error* error) override {
    if (!seek(seconds, error)) {
      return std::nullopt;
    }
    // Within half a frame counts as "at": timestamps are rounded to the track's time base.
    const double slack = d_->info.frameRate > 0 ? 0.5 / d_->info.frameRate : 0.001;
    std::optional<Frame> shown;
    // One deadline for the whole walk: frames that never pass the time (all stamped 0) must not run on.
    d_->armDeadline();
    while (true) {
      fnd::Error failure;
      auto frame = d_->next(&failure, false);
      if (!frame) {
        if (!failure.domain.isEmpty() && !shown) {
          if (error) {
            *error = failure;
          }
          return std::nullopt;
        }
        break;
      }
      if (shown && frame->time > seconds + slack) {
        break;
      }
      shown = std::move(frame);
    }
    if (!shown) {
      setError(error, VideoErrorCode::Damaged, QStringLiteral("no picture could be decoded"));
    }
    return shown;
  }

  std::optional<std::vector<float>> decodeAudio(double start, double duration, int sampleRate, int channels,
                                                fnd::Error* error) override {
    DecoderState& s = *d_;
    std::vector<float> samples;
    if (s.audioIndex < 0) {
      return samples;
    }
    const AVStream* stream = s.format->streams[s.audioIndex];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* audio = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* decoded = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto cleanUp = [&] {
      swr_free(&resampler);
      av_packet_free(&packet);
      av_frame_free(&decoded);
      avcodec_free_context(&audio);
    };
    if (!audio || !decoded || !packet || avcodec_parameters_to_context(audio, stream->codecpar) < 0 ||
        avcodec_open2(audio, decoder, nullptr) < 0) {
      cleanUp();
      setError(error, VideoErrorCode::Damaged, QStringLiteral("cannot decode the audio track"));
      return std::nullopt;
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    if (swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_FLT, sampleRate, &audio->ch_layout,
                            audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
      av_channel_layout_uninit(&outLayout);
      cleanUp();
      setError(error, VideoErrorCode::Damaged, QStringLiteral("the audio track's format cannot be converted"));
      return std::nullopt;
    }
    av_channel_layout_uninit(&outLayout);

    s.armDeadline();
    av_seek_frame(s.format, -1, 0, AVSEEK_FLAG_BACKWARD);
    const auto startSample = static_cast<qint64>(std::llround(start * sampleRate));
    const auto wanted = static_cast<qint64>(std::llround(duration * sampleRate));
    // Samples converted so far, counted from the track's start.
    qint64 produced = 0;
    bool failed = false;
    auto take = [&](const uint8_t** input, int inputCount) {
      const int room = swr_get_out_samples(resampler, inputCount);
      if (room <= 0) {
        return;
      }
      std::vector<float> chunk(static_cast<size_t>(room) * static_cast<size_t>(channels));
      auto* out = reinterpret_cast<uint8_t*>(chunk.data());
      const int count = swr_convert(resampler, &out, room, input, inputCount);
      if (count < 0) {
        failed = true;
        return;
      }
      const qint64 from = std::max<qint64>(0, startSample - produced);
      const qint64 to = std::min<qint64>(count, startSample + wanted - produced);
      if (to > from) {
        samples.insert(samples.end(), chunk.begin() + from * channels, chunk.begin() + to * channels);
      }
      produced += count;
    };
    auto drain = [&]() {
      while (avcodec_receive_frame(audio, decoded) == 0) {
        take(const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
        av_frame_unref(decoded);
      }
    };
    while (!failed && produced < startSample + wanted && !s.pastDeadline()) {
      if (av_read_frame(s.format, packet) < 0) {
        break;
      }
      if (packet->stream_index == s.audioIndex) {
        avcodec_send_packet(audio, packet);
        drain();
      }
      av_packet_unref(packet);
    }
    avcodec_send_packet(audio, nullptr);
    drain();
    take(nullptr, 0);
    const bool timedOut = s.pastDeadline();
    cleanUp();
    s.seekTo(0, nullptr);
    if (timedOut) {
      setError(error, VideoErrorCode::TimedOut, QStringLiteral("decoding the audio took too long"));
      return std::nullopt;
    }
    if (failed) {
      setError(error, VideoErrorCode::Damaged, QStringLiteral("the audio track could not be converted"));
      return std::nullopt;
    }
    return samples;
  }

 private:
  std::unique_ptr<DecoderState> d_;
};

}  // namespace

std::unique_ptr<VideoDecoding> openVideo(const QString& path, fnd::Error* error, const VideoLimits& limits) {
  const QFileInfo file(path);
  if (!file.isFile()) {
    setError(error, VideoErrorCode::NotFound, QStringLiteral("no movie at %1").arg(path));
    return nullptr;
  }
  if (file.size() > limits.maxBytes) {
    setError(error, VideoErrorCode::TooLarge, QStringLiteral("the movie is over %1 bytes").arg(limits.maxBytes));
    return nullptr;
  }
  auto state = std::make_unique<DecoderState>();
  state->limits = limits;
  // Named through the file protocol, so a colon in the name is never read as another protocol.
  const QByteArray url = "file:" + QFile::encodeName(file.absoluteFilePath());
  if (!state->openContainer(url.constData(), error) || !state->describe(error) ||
      !state->openDecoder(error)) {
    return nullptr;
  }
  return std::make_unique<FfmpegVideoDecoder>(std::move(state));
}

std::unique_ptr<VideoDecoding> openVideoData(QByteArray data, fnd::Error* error, const VideoLimits& limits) {
  if (data.size() > limits.maxBytes) {
    setError(error, VideoErrorCode::TooLarge, QStringLiteral("the movie is over %1 bytes").arg(limits.maxBytes));
    return nullptr;
  }
  auto state = std::make_unique<DecoderState>();
  state->limits = limits;
  state->memory = std::make_unique<MemorySource>();
  state->memory->data = std::move(data);
  if (!state->openContainer(nullptr, error) || !state->describe(error) || !state->openDecoder(error)) {
    return nullptr;
  }
  return std::make_unique<FfmpegVideoDecoder>(std::move(state));
}

}  // namespace media::codecs
