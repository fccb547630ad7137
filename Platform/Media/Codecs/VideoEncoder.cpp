#include "Platform/Media/Codecs/Codecs.h"

#include "Platform/Media/Codecs/FfmpegSupport.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

namespace media::codecs {
namespace {

struct EncoderState {
  QString path;
  VideoWriterSettings settings;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  std::vector<float> pendingAudio;  // interleaved, less than one AAC frame
  qint64 videoFrames = 0;
  qint64 audioSamples = 0;
  bool headerWritten = false;
  bool finished = false;

  ~EncoderState() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&sound);
    av_frame_free(&picture);
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    if (format) {
      if (format->pb) {
        avio_closep(&format->pb);
      }
      avformat_free_context(format);
    }
    if (!finished) {
      QFile::remove(path);
    }
  }

  bool drain(AVCodecContext* codec, AVStream* stream, fnd::Error* error) {
    while (true) {
      const int code = avcodec_receive_packet(codec, packet);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
        return true;
      }
      if (code < 0) {
        setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("encoding failed: %1").arg(ffmpegText(code)));
        return false;
      }
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(format, packet);
      if (written < 0) {
        setError(error, VideoErrorCode::WriteFailed, QStringLiteral("writing failed: %1").arg(ffmpegText(written)));
        return false;
      }
    }
  }

  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, fnd::Error* error) {
    const int code = avcodec_send_frame(codec, frame);
    if (code < 0 && code != AVERROR_EOF) {
      setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("encoding failed: %1").arg(ffmpegText(code)));
      return false;
    }
    return drain(codec, stream, error);
  }

  bool encodeAudioFrame(const float* interleaved, int count, fnd::Error* error) {
    if (av_frame_make_writable(sound) < 0) {
      setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("out of memory"));
      return false;
    }
    const int channels = settings.audioChannels;
    sound->nb_samples = count;
    for (int c = 0; c < channels; ++c) {
      auto* plane = reinterpret_cast<float*>(sound->data[c]);
      for (int i = 0; i < count; ++i) {
        plane[i] = interleaved[i * channels + c];
      }
    }
    sound->pts = audioSamples;
    audioSamples += count;
    return encode(audio, audioStream, sound, error);
  }
};

class FfmpegVideoEncoder final : public VideoEncoding {
 public:
  explicit FfmpegVideoEncoder(std::unique_ptr<EncoderState> state) : d_(std::move(state)) {}

  const VideoWriterSettings& settings() const override { return d_->settings; }
  qint64 framesWritten() const override { return d_->videoFrames; }

  bool addFrame(const QImage& image, fnd::Error* error) override {
    EncoderState& s = *d_;
    if (s.finished) {
      setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("the file is already finished"));
      return false;
    }
    const QSize size(s.settings.width, s.settings.height);
    QImage source = image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32) {
      source = source.convertToFormat(QImage::Format_RGB32);
    }
    s.scaler = sws_getCachedContext(s.scaler, size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(),
                                    size.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler || av_frame_make_writable(s.picture) < 0) {
      setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("cannot convert the picture"));
      return false;
    }
    const uint8_t* planes[4] = {source.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(source.bytesPerLine()), 0, 0, 0};
    sws_scale(s.scaler, planes, strides, 0, size.height(), s.picture->data, s.picture->linesize);
    s.picture->pts = s.videoFrames++;
    return s.encode(s.video, s.videoStream, s.picture, error);
  }

  bool addAudio(const float* samples, qint64 frames, fnd::Error* error) override {
    EncoderState& s = *d_;
    if (!s.audio || frames <= 0) {
      return true;
    }
    const int channels = s.settings.audioChannels;
    const int frameSize = s.audio->frame_size;
    s.pendingAudio.insert(s.pendingAudio.end(), samples, samples + frames * channels);
    size_t used = 0;
    while (s.pendingAudio.size() - used >= static_cast<size_t>(frameSize * channels)) {
      if (!s.encodeAudioFrame(s.pendingAudio.data() + used, frameSize, error)) {
        return false;
      }
      used += static_cast<size_t>(frameSize * channels);
    }
    s.pendingAudio.erase(s.pendingAudio.begin(), s.pendingAudio.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
  }

  bool finish(fnd::Error* error) override {
    EncoderState& s = *d_;
    if (s.finished) {
      return true;
    }
    if (s.videoFrames == 0) {
      setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("no frames were recorded"));
      return false;
    }
    if (!s.encode(s.video, s.videoStream, nullptr, error)) {
      return false;
    }
    if (s.audio) {
      const int channels = s.settings.audioChannels;
      if (!s.pendingAudio.empty() &&
          !s.encodeAudioFrame(s.pendingAudio.data(), static_cast<int>(s.pendingAudio.size()) / channels, error)) {
        return false;
      }
      s.pendingAudio.clear();
      if (!s.encode(s.audio, s.audioStream, nullptr, error)) {
        return false;
      }
    }
    const int code = av_write_trailer(s.format);
    const int closed = avio_closep(&s.format->pb);
    if (code < 0 || closed < 0) {
      setError(error, VideoErrorCode::WriteFailed,
               QStringLiteral("cannot finish the file: %1").arg(ffmpegText(code < 0 ? code : closed)));
      return false;
    }
    s.finished = true;
    return true;
  }

 private:
  std::unique_ptr<EncoderState> d_;
};

}  // namespace

std::unique_ptr<VideoEncoding> createVideo(const QString& path, const VideoWriterSettings& requested,
                                           fnd::Error* error) {
  quietFfmpegLogs();
  auto s = std::make_unique<EncoderState>();
  s->path = path;
  s->settings = requested;
  VideoWriterSettings& settings = s->settings;
  settings.width &= ~1;
  settings.height &= ~1;
  if (settings.width <= 0 || settings.height <= 0 || settings.frameRate <= 0 || settings.audioChannels <= 0) {
    setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("impossible video settings"));
    return nullptr;
  }
  const QByteArray encodedPath = QFile::encodeName(path);
  if (avformat_alloc_output_context2(&s->format, nullptr, "mp4", encodedPath.constData()) < 0 || !s->format) {
    setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("no MPEG-4 muxer"));
    return nullptr;
  }
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) {
    h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
  }
  s->video = h264 ? avcodec_alloc_context3(h264) : nullptr;
  s->videoStream = avformat_new_stream(s->format, nullptr);
  s->packet = av_packet_alloc();
  s->picture = av_frame_alloc();
  if (!s->video || !s->videoStream || !s->packet || !s->picture) {
    setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("no H.264 encoder"));
    return nullptr;
  }
  AVCodecContext* video = s->video;
  video->width = settings.width;
  video->height = settings.height;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  video->time_base = AVRational{1, settings.frameRate};
  video->framerate = AVRational{settings.frameRate, 1};
  video->bit_rate = settings.videoBitRate;
  video->gop_size = settings.keyFrameInterval;
  video->max_b_frames = 0;
  // One thread: the same frames always give the same bytes.
  video->thread_count = 1;
  if (s->format->oformat->flags & AVFMT_GLOBALHEADER) {
    video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  av_opt_set(video->priv_data, "preset", "veryfast", 0);
  int code = avcodec_open2(video, h264, nullptr);
  if (code < 0 || avcodec_parameters_from_context(s->videoStream->codecpar, video) < 0) {
    setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("H.264 refused: %1").arg(ffmpegText(code)));
    return nullptr;
  }
  s->videoStream->time_base = video->time_base;
  s->videoStream->avg_frame_rate = video->framerate;
  if (settings.rotation % 360 != 0) {
    auto* matrix = reinterpret_cast<int32_t*>(
        av_stream_new_side_data(s->videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    if (matrix) {
      // The reading side's angle comes back negated: this gives a matrix that reads as `rotation` clockwise.
      av_display_rotation_set(matrix, settings.rotation);
    }
  }
  s->picture->format = video->pix_fmt;
  s->picture->width = video->width;
  s->picture->height = video->height;
  if (av_frame_get_buffer(s->picture, 0) < 0) {
    setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("out of memory"));
    return nullptr;
  }

  if (settings.audioSampleRate > 0) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    s->audio = aac ? avcodec_alloc_context3(aac) : nullptr;
    s->audioStream = avformat_new_stream(s->format, nullptr);
    s->sound = av_frame_alloc();
    if (!s->audio || !s->audioStream || !s->sound) {
      setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("no AAC encoder"));
      return nullptr;
    }
    AVCodecContext* audio = s->audio;
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = settings.audioSampleRate;
    av_channel_layout_default(&audio->ch_layout, settings.audioChannels);
    audio->bit_rate = settings.audioBitRate;
    audio->time_base = AVRational{1, settings.audioSampleRate};
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER) {
      audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    code = avcodec_open2(audio, aac, nullptr);
    if (code < 0 || avcodec_parameters_from_context(s->audioStream->codecpar, audio) < 0) {
      setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("AAC refused: %1").arg(ffmpegText(code)));
      return nullptr;
    }
    s->audioStream->time_base = audio->time_base;
    s->sound->format = audio->sample_fmt;
    s->sound->sample_rate = audio->sample_rate;
    s->sound->nb_samples = audio->frame_size;
    av_channel_layout_copy(&s->sound->ch_layout, &audio->ch_layout);
    if (av_frame_get_buffer(s->sound, 0) < 0) {
      setError(error, VideoErrorCode::EncodeFailed, QStringLiteral("out of memory"));
      return nullptr;
    }
  }

  code = avio_open(&s->format->pb, encodedPath.constData(), AVIO_FLAG_WRITE);
  if (code < 0) {
    setError(error, VideoErrorCode::WriteFailed, QStringLiteral("cannot write %1: %2").arg(path, ffmpegText(code)));
    return nullptr;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  code = avformat_write_header(s->format, &options);
  av_dict_free(&options);
  if (code < 0) {
    setError(error, VideoErrorCode::WriteFailed, QStringLiteral("cannot start the file: %1").arg(ffmpegText(code)));
    return nullptr;
  }
  s->headerWritten = true;
  return std::make_unique<FfmpegVideoEncoder>(std::move(s));
}

}  // namespace media::codecs
