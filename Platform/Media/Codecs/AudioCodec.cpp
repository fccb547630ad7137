/*
 * Writes interleaved float samples as AAC, AMR or WAV files, and reads audio files back into such
 * samples or into a short description. Writing passes one checked entry that picks a format
 * writer, and each writer first converts the samples to the layout its format wants. Reading opens
 * the best audio stream under the caller's limits, then one shared packet loop hands each decoded
 * frame to a callback that either counts or collects samples. Probing takes a declared length
 * where it can, and decodes for AMR or when no length is declared.
 */
#include "Platform/Media/Codecs/Codecs.h"

#include "Platform/Media/Codecs/FfmpegSupport.h"

#include <QFile>
#include <QSaveFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <opencore-amrnb/interf_enc.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace media::codecs {
namespace {

// These deleters let unique_ptr own FFmpeg objects, so the early returns below release them. The
// free functions that take an address clear the pointer behind it, which here is just the
// deleter's own parameter.
struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFree>;

// Limits on what a file or a caller may ask for. They also keep products of the two small: 384000
// * 8 * 16 bits is about 49 million, well inside an int.
constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 384000;

// A default layout owns no allocated memory, so it can be copied by plain assignment and needs no
// cleanup.
AVChannelLayout layoutOf(int channels) {
  AVChannelLayout layout{};
  av_channel_layout_default(&layout, channels);
  return layout;
}

bool plausible(int sampleRate, int channels) {
  return sampleRate > 0 && sampleRate <= kMaxSampleRate && channels > 0 && channels <= kMaxChannels;
}

// The samples at another rate, channel count and sample format; one buffer per plane.
struct Converted {
  // A packed format uses one plane with the channels interleaved; a planar one has a plane for
  // each channel.
  std::vector<std::vector<std::uint8_t>> planes;
  // Samples per channel, not summed over the channels.
  int frames = 0;
};

// Sends the whole sound through swresample in one call, makes a second call to collect what the
// resampler still holds, then trims the planes to the frames really made. The input is read as
// interleaved float.
std::optional<Converted> convert(const AudioPcm& pcm, int rate, int channels, AVSampleFormat format, fnd::Error* error) {
  if (!plausible(pcm.sampleRate, pcm.channels) || !plausible(rate, channels)) {
    setError(error, makeError(kErrorUnsupported, QStringLiteral("unsupported audio layout")));
    return std::nullopt;
  }
  AVChannelLayout inLayout = layoutOf(pcm.channels);
  AVChannelLayout outLayout = layoutOf(channels);
  SwrContext* raw = nullptr;
  int rc = swr_alloc_set_opts2(&raw, &outLayout, format, rate, &inLayout, AV_SAMPLE_FMT_FLT, pcm.sampleRate, 0, nullptr);
  // Owned before rc is looked at, so the error return releases the context as well.
  SwrPtr swr(raw);
  if (rc >= 0) {
    rc = swr_init(swr.get());
  }
  if (rc < 0) {
    setError(error, ffmpegError(rc, kErrorEncode, QStringLiteral("cannot convert audio")));
    return std::nullopt;
  }
  const long long inFrames = pcm.frameCount();
  // 1000 frames going from 44100 to 8000 Hz come to 181.4, rounded up to 182, and with the spare
  // 256 the buffer holds 438.
  const long long capacity = av_rescale_rnd(inFrames, rate, pcm.sampleRate, AV_ROUND_UP) + 256;
  // Caps the output at about 268 million frames, so the capacity fits the int that swr_convert
  // takes.
  if (capacity > INT32_MAX / 8) {
    setError(error, makeError(kErrorTooLarge, QStringLiteral("audio too long to convert")));
    return std::nullopt;
  }
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const int planes = planar ? channels : 1;
  // Packed 16-bit stereo takes 2 * 2 = 4 bytes a frame in its single plane; planar float stereo
  // takes 4 bytes a frame in each of two planes.
  const int bytesPerFrame = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  Converted out;
  out.planes.assign(static_cast<std::size_t>(planes), std::vector<std::uint8_t>(static_cast<std::size_t>(capacity) * bytesPerFrame));
  std::vector<std::uint8_t*> pointers(static_cast<std::size_t>(planes));
  // Aims the plane pointers at a given frame, which lets the second call append right behind the
  // first one's output.
  auto point = [&](int offset) {
    for (int p = 0; p < planes; ++p) {
      pointers[static_cast<std::size_t>(p)] = out.planes[static_cast<std::size_t>(p)].data() + static_cast<std::size_t>(offset) * bytesPerFrame;
    }
  };
  point(0);
  const auto* input = reinterpret_cast<const std::uint8_t*>(pcm.samples.data());
  int made = swr_convert(swr.get(), pointers.data(), static_cast<int>(capacity), &input, static_cast<int>(inFrames));
  if (made < 0) {
    setError(error, ffmpegError(made, kErrorEncode, QStringLiteral("cannot convert audio")));
    return std::nullopt;
  }
  out.frames = made;
  point(out.frames);
  // A null input asks for the samples still inside the resampler. Without this call the end of a
  // sound whose rate changes would be missing.
  made = swr_convert(swr.get(), pointers.data(), static_cast<int>(capacity) - out.frames, nullptr, 0);
  if (made > 0) {
    out.frames += made;
  }
  for (auto& plane : out.planes) {
    // The planes were sized for the worst case. writeWav takes the plane's size as its data
    // length, so the unused end must go.
    plane.resize(static_cast<std::size_t>(out.frames) * bytesPerFrame);
  }
  return out;
}

// A file being written: removed unless committed.
struct PartialFile {
  QString path;
  bool committed = false;
  ~PartialFile() {
    if (!committed) {
      QFile::remove(path);
    }
  }
};

// Sets up the muxer and the encoder, writes the header, feeds the converted samples in blocks of
// the encoder's frame length, then flushes the encoder and writes the trailer. In the encoding
// part rc carries the first failure past the remaining steps to a single error return.
std::optional<AudioEncodeResult> writeAac(const QString& path, const AudioPcm& pcm, const AudioEncodeSettings& settings,
                                          fnd::Error* error) {
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (codec == nullptr) {
    setError(error, makeError(kErrorEncode, QStringLiteral("no AAC encoder")));
    return std::nullopt;
  }
  // A setting of 0 keeps the sound's own value. The rate then goes through nearestAacSampleRate,
  // so the file's rate can differ from the one asked for; the result reports the one used.
  const int rate = AudioFile::nearestAacSampleRate(settings.sampleRate > 0 ? settings.sampleRate : pcm.sampleRate);
  const int channels = settings.channels > 0 ? settings.channels : pcm.channels;
  if (!plausible(rate, channels)) {
    setError(error, makeError(kErrorUnsupported, QStringLiteral("unsupported AAC layout")));
    return std::nullopt;
  }
  CodecContextPtr ctx(avcodec_alloc_context3(codec));
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->sample_rate = rate;
  ctx->ch_layout = layoutOf(channels);
  // One tick is one sample, which is why a block's timestamp is simply its offset in the sound.
  ctx->time_base = AVRational{1, rate};
  if (settings.bitRate > 0) {
    ctx->bit_rate = settings.bitRate;
  }

  AVFormatContext* rawOut = nullptr;
  const QByteArray native = QFile::encodeName(path);
  // The ipod muxer is FFmpeg's MPEG-4 flavour for .m4a files. Naming it outright means the path's
  // extension does not choose the container.
  int rc = avformat_alloc_output_context2(&rawOut, nullptr, "ipod", native.constData());
  if (rc < 0) {
    setError(error, ffmpegError(rc, kErrorEncode, QStringLiteral("no MPEG-4 audio muxer")));
    return std::nullopt;
  }
  // avformat_free_context does not close a file opened with avio_open, so the deleter closes it
  // first.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> out(rawOut, [](AVFormatContext* c) {
    if (c->pb != nullptr) {
      avio_closep(&c->pb);
    }
    avformat_free_context(c);
  });
  // MPEG-4 keeps the decoder's configuration in the file header and not in the packets. The flag
  // has to be set before avcodec_open2, which is when the encoder prepares that configuration.
  if ((out->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  rc = avcodec_open2(ctx.get(), codec, nullptr);
  if (rc < 0) {
    setError(error, ffmpegError(rc, kErrorEncode, QStringLiteral("the AAC encoder refused its settings")));
    return std::nullopt;
  }
  AVStream* stream = avformat_new_stream(out.get(), nullptr);
  // Copied only after the encoder is open, because the parameters then include the configuration
  // it produced.
  if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, ctx.get()) < 0) {
    setError(error, makeError(kErrorEncode, QStringLiteral("cannot add the audio stream")));
    return std::nullopt;
  }
  // Only a wish: writing the header may pick another time base, so drain rescales the times of
  // each packet.
  stream->time_base = ctx->time_base;

  // Placed just before the path is opened for writing, so the failures above leave an existing
  // file alone and those below remove the unfinished one.
  PartialFile partial{path};
  rc = avio_open(&out->pb, native.constData(), AVIO_FLAG_WRITE);
  if (rc < 0) {
    setError(error, ffmpegError(rc, kErrorEncode, QStringLiteral("cannot write %1").arg(path)));
    return std::nullopt;
  }
  AVDictionary* options = nullptr;
  // Has the trailer step move the index to the front of the file, so that playback can begin
  // before all of it has been loaded.
  av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(out.get(), &options);
  av_dict_free(&options);
  if (rc < 0) {
    setError(error, ffmpegError(rc, kErrorEncode, QStringLiteral("cannot write %1").arg(path)));
    return std::nullopt;
  }

  const auto converted = convert(pcm, rate, channels, AV_SAMPLE_FMT_FLTP, error);
  if (!converted) {
    return std::nullopt;
  }
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  long long bytes = 0;
  // Moves finished packets from the encoder to the file. One block may yield no packet or several,
  // so it loops until the encoder wants more input or has ended; both count as success.
  auto drain = [&]() -> int {
    while (true) {
      int r = avcodec_receive_packet(ctx.get(), packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
        return 0;
      }
      if (r < 0) {
        return r;
      }
      // Counted before the write, because av_interleaved_write_frame takes over the packet's data
      // and leaves the packet blank. That is also why nothing is unreferenced here.
      bytes += packet->size;
      av_packet_rescale_ts(packet.get(), ctx->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(out.get(), packet.get());
      if (r < 0) {
        return r;
      }
    }
  };
  // An encoder without a fixed frame length reports 0, and 1024 is used instead. Only the last
  // block may be shorter: with 1024, a sound of 2500 samples goes in as 1024, 1024 and 452.
  const int frameSize = ctx->frame_size > 0 ? ctx->frame_size : 1024;
  for (int offset = 0; offset < converted->frames && rc >= 0; offset += frameSize) {
    const int count = std::min(frameSize, converted->frames - offset);
    // The encoder may still hold the previous block, so its buffer is let go and a new one
    // allocated rather than overwritten. This also resets the fields, so they are filled in again
    // each time.
    av_frame_unref(frame.get());
    frame->nb_samples = count;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = rate;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    rc = av_frame_get_buffer(frame.get(), 0);
    if (rc < 0) {
      break;
    }
    for (int c = 0; c < channels; ++c) {
      std::memcpy(frame->data[c], converted->planes[static_cast<std::size_t>(c)].data() + static_cast<std::size_t>(offset) * sizeof(float),
                  static_cast<std::size_t>(count) * sizeof(float));
    }
    frame->pts = offset;
    rc = avcodec_send_frame(ctx.get(), frame.get());
    if (rc >= 0) {
      rc = drain();
    }
  }
  if (rc >= 0) {
    // A null frame marks the end of input. The encoder then gives up the samples it has held back,
    // and the drain that follows writes them; skipping this would lose the end of the sound.
    rc = avcodec_send_frame(ctx.get(), nullptr);
  }
  if (rc >= 0) {
    rc = drain();
  }
  if (rc >= 0) {
    rc = av_write_trailer(out.get());
  }
  if (rc < 0) {
    setError(error, ffmpegError(rc, kErrorEncode, QStringLiteral("cannot encode AAC into %1").arg(path)));
    return std::nullopt;
  }
  // avio_closep also clears pb, so the deleter of the muxer finds nothing left to close.
  avio_closep(&out->pb);
  partial.committed = true;
  AudioEncodeResult result;
  result.sampleRate = rate;
  result.channels = channels;
  result.duration = static_cast<double>(converted->frames) / rate;
  // The average really reached, not the rate asked for, and without the container's own bytes:
  // 20000 bytes over 10 seconds give 16000 bits per second.
  result.bitRate = result.duration > 0 ? static_cast<int>(std::lround(bytes * 8.0 / result.duration)) : 0;
  return result;
}

// AMR narrowband has one sample rate and is written here with one channel, so the rate and channel
// settings are ignored. The whole file is built in memory and written at the end.
std::optional<AudioEncodeResult> writeAmr(const QString& path, const AudioPcm& pcm, const AudioEncodeSettings& settings,
                                          fnd::Error* error) {
  const auto converted = convert(pcm, AudioFile::kAmrSampleRate, 1, AV_SAMPLE_FMT_S16, error);
  if (!converted) {
    return std::nullopt;
  }
  const int bitRate = AudioFile::nearestAmrBitRate(settings.bitRate > 0 ? settings.bitRate : 12200);
  // The encoder numbers its modes by rising bit rate, from 4750 at 0 to 12200 at 7, and the
  // position in kAmrBitRates is used as that number. The table must therefore keep the encoder's
  // order.
  const auto mode = static_cast<Mode>(std::find(AudioFile::kAmrBitRates.begin(), AudioFile::kAmrBitRates.end(), bitRate) -
                                             AudioFile::kAmrBitRates.begin());
  // The 0 turns discontinuous transmission off, so silent stretches are encoded in the chosen mode
  // like the rest.
  std::unique_ptr<void, void (*)(void*)> encoder(Encoder_Interface_init(0), &Encoder_Interface_exit);
  if (!encoder) {
    setError(error, makeError(kErrorEncode, QStringLiteral("no AMR encoder")));
    return std::nullopt;
  }
  // The magic line of a single-channel narrowband file; the encoded frames follow it directly.
  QByteArray data("#!AMR\n");
  const auto* samples = reinterpret_cast<const short*>(converted->planes[0].data());
  std::array<short, AudioFile::kAmrFrameSamples> block{};
  // The longest narrowband frame, at 12200 bit/s, takes 32 bytes with its leading type byte, so 64
  // leaves room.
  std::array<unsigned char, 64> encoded{};
  int frames = 0;
  for (int offset = 0; offset < converted->frames; offset += AudioFile::kAmrFrameSamples) {
    const int count = std::min(AudioFile::kAmrFrameSamples, converted->frames - offset);
    block.fill(0);  // the last frame is padded with silence
    std::copy_n(samples + offset, count, block.begin());
    const int size = Encoder_Interface_Encode(encoder.get(), mode, block.data(), encoded.data(), 0);
    if (size <= 0) {
      setError(error, makeError(kErrorEncode, QStringLiteral("the AMR encoder failed")));
      return std::nullopt;
    }
    data.append(reinterpret_cast<const char*>(encoded.data()), size);
    ++frames;
  }
  // QSaveFile writes to a temporary file that commit puts in place of the path, so a failure
  // before that leaves an earlier file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    setError(error, makeError(kErrorEncode, QStringLiteral("cannot write %1").arg(path)));
    return std::nullopt;
  }
  AudioEncodeResult result;
  result.sampleRate = AudioFile::kAmrSampleRate;
  result.channels = 1;
  result.bitRate = bitRate;
  // Counts whole frames, the padding of the last one included. A frame lasts 20 ms, so 1.01
  // seconds of sound become 51 frames and are reported as 1.02 seconds.
  result.duration = frames * static_cast<double>(AudioFile::kAmrFrameSamples) / AudioFile::kAmrSampleRate;
  return result;
}

// Writes the low bytes of the value, least significant first as RIFF wants, whatever the machine's
// own order: 44100 is 0xAC44 and gives the bytes 44 AC.
void appendLe(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

std::optional<AudioEncodeResult> writeWav(const QString& path, const AudioPcm& pcm, const AudioEncodeSettings& settings,
                                          fnd::Error* error) {
  const int rate = settings.sampleRate > 0 ? settings.sampleRate : pcm.sampleRate;
  const int channels = settings.channels > 0 ? settings.channels : pcm.channels;
  const auto converted = convert(pcm, rate, channels, AV_SAMPLE_FMT_S16, error);
  if (!converted) {
    return std::nullopt;
  }
  const auto dataBytes = static_cast<std::uint32_t>(converted->planes[0].size());
  QByteArray data("RIFF");
  // The size field counts what comes after it: 4 bytes for WAVE, 24 for the fmt chunk and 8 for
  // the data chunk's head make 36, and then the samples.
  appendLe(data, 36 + dataBytes, 4);
  data.append("WAVEfmt ");
  appendLe(data, 16, 4);
  // 1 stands for plain PCM. The fields after it are channels, rate, bytes per second, bytes per
  // frame and bits per sample; for 44100 Hz stereo the two byte counts are 176400 and 4.
  appendLe(data, 1, 2);
  appendLe(data, static_cast<std::uint32_t>(channels), 2);
  appendLe(data, static_cast<std::uint32_t>(rate), 4);
  appendLe(data, static_cast<std::uint32_t>(rate * channels * 2), 4);
  appendLe(data, static_cast<std::uint32_t>(channels * 2), 2);
  appendLe(data, 16, 2);
  data.append("data");
  appendLe(data, dataBytes, 4);
  data.append(reinterpret_cast<const char*>(converted->planes[0].data()), dataBytes);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    setError(error, makeError(kErrorEncode, QStringLiteral("cannot write %1").arg(path)));
    return std::nullopt;
  }
  AudioEncodeResult result;
  result.sampleRate = rate;
  result.channels = channels;
  result.bitRate = rate * channels * 16;
  result.duration = static_cast<double>(converted->frames) / rate;
  return result;
}

// The stream belongs to the context inside input and is valid only as long as input lives, so the
// three travel together. The codec is a static FFmpeg description that nobody frees.
struct OpenedStream {
  std::unique_ptr<InputFile> input;
  AVStream* stream = nullptr;
  const AVCodec* codec = nullptr;
};

std::optional<OpenedStream> openAudio(const QString& path, const InputLimits& limits, fnd::Error* error) {
  OpenedStream opened;
  opened.input = InputFile::open(path, limits, error);
  if (!opened.input) {
    return std::nullopt;
  }
  AVFormatContext* fc = opened.input->context();
  const int index = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, &opened.codec, 0);
  // Because a decoder is asked for as well, the search also fails when FFmpeg has none for the
  // stream, so an unknown codec ends here too.
  if (index < 0 || opened.codec == nullptr) {
    setError(error, makeError(kErrorFormat, QStringLiteral("no audio stream in %1").arg(path)));
    return std::nullopt;
  }
  opened.stream = fc->streams[index];
  const AVCodecParameters* par = opened.stream->codecpar;
  // These values come from the file's header, so they are held to the same bounds as a caller's
  // before a decoder is opened on them.
  if (!plausible(par->sample_rate, par->ch_layout.nb_channels)) {
    setError(error, makeError(kErrorFormat, QStringLiteral("implausible audio stream in %1").arg(path)));
    return std::nullopt;
  }
  return opened;
}

}  // namespace

std::optional<AudioPcm> resampleAudio(const AudioPcm& pcm, int sampleRate, int channels, fnd::Error* error) {
  if (pcm.sampleRate == sampleRate && pcm.channels == channels) {
    return pcm;
  }
  AudioPcm out{sampleRate, channels, {}};
  // An empty sound simply takes on the new rate and channel count. The resampler is not run and
  // the new values are not checked.
  if (pcm.frameCount() == 0) {
    return out;
  }
  const auto converted = convert(pcm, sampleRate, channels, AV_SAMPLE_FMT_FLT, error);
  if (!converted) {
    return std::nullopt;
  }
  const auto* data = reinterpret_cast<const float*>(converted->planes[0].data());
  out.samples.assign(data, data + static_cast<std::size_t>(converted->frames) * channels);
  return out;
}

// The entry to the three writers, which count on its check for at least one frame, a plausible
// layout and a complete last frame: 5 samples in stereo are refused.
std::optional<AudioEncodeResult> writeAudio(const QString& path, const AudioPcm& pcm,
                                           const AudioEncodeSettings& settings, fnd::Error* error) {
  quietFfmpegLogs();
  if (pcm.frameCount() == 0 || !plausible(pcm.sampleRate, pcm.channels) ||
      pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) {
    setError(error, makeError(kErrorUnsupported, QStringLiteral("no audio to write")));
    return std::nullopt;
  }
  switch (settings.format) {
    case AudioFileFormat::AacM4a:
      return writeAac(path, pcm, settings, error);
    case AudioFileFormat::AmrNb:
      return writeAmr(path, pcm, settings, error);
    case AudioFileFormat::Wav:
      return writeWav(path, pcm, settings, error);
  }
  return std::nullopt;
}

namespace {

struct SampleCount {
  long long frames = 0;
  int sampleRate = 0;
};

// A decoder on the opened stream; nullptr with `error` set when it cannot be opened.
CodecContextPtr openDecoder(const QString& path, const OpenedStream& opened, fnd::Error* error) {
  CodecContextPtr ctx(avcodec_alloc_context3(opened.codec));
  int rc = avcodec_parameters_to_context(ctx.get(), opened.stream->codecpar);
  if (rc >= 0) {
    // With one thread the decoder starts no workers, and decoding stays on the calling thread.
    ctx->thread_count = 1;
    rc = avcodec_open2(ctx.get(), opened.codec, nullptr);
  }
  if (rc < 0) {
    setError(error, ffmpegError(rc, kErrorFormat, QStringLiteral("cannot decode %1").arg(path)));
    return nullptr;
  }
  return ctx;
}

// Takes one decoded frame: 0, an FFmpeg error, or 1 with `stop` set (damage or a limit crossed).
using FrameTaker = std::function<int(AVFrame& frame, std::optional<fnd::Error>& stop)>;

// Runs every packet of the stream through `ctx` to the end, each frame through `take`, the input's deadline
// checked after each; false with `error` set when reading, decoding or `take` stops it.
bool decodeFrames(const QString& path, const OpenedStream& opened, AVCodecContext* ctx, fnd::Error* error,
                  const FrameTaker& take) {
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  std::optional<fnd::Error> stop;
  // Empties the decoder after each packet. 0 means it wants more input or has ended, a negative
  // value is FFmpeg's error, and 1 means that stop holds the reason.
  const auto receive = [&]() -> int {
    while (true) {
      const int r = avcodec_receive_frame(ctx, frame.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
        return 0;
      }
      if (r < 0) {
        return r;
      }
      if (const int taken = take(*frame, stop); taken != 0) {
        return taken;
      }
      av_frame_unref(frame.get());
      if (opened.input->pastDeadline()) {
        stop = makeError(kErrorTimedOut, QStringLiteral("decoding %1 took too long").arg(path));
        return 1;
      }
    }
  };
  bool ended = false;
  while (!ended) {
    int rc = av_read_frame(opened.input->context(), packet.get());
    if (rc == AVERROR_EOF) {
      ended = true;
      // A null packet tells the decoder that the input is over. The frames it has held back still
      // pass through receive before the loop ends.
      rc = avcodec_send_packet(ctx, nullptr);
    } else if (rc < 0) {
      setError(error, ffmpegError(rc, kErrorDecode, QStringLiteral("cannot read %1").arg(path)));
      return false;
    } else if (packet->stream_index != opened.stream->index) {
      // av_read_frame hands over a reference with each packet, so those of other streams, such as
      // a cover picture, must be released too.
      av_packet_unref(packet.get());
      continue;
    } else {
      rc = avcodec_send_packet(ctx, packet.get());
      // The decoder keeps its own reference to what it needs, so ours goes at once, whether the
      // packet was accepted or not.
      av_packet_unref(packet.get());
    }
    if (rc >= 0) {
      rc = receive();
    }
    // Looked at before rc, since the 1 that comes with a stop is not negative and would pass for
    // success.
    if (stop) {
      setError(error, *stop);
      return false;
    }
    if (rc < 0) {
      setError(error, ffmpegError(rc, kErrorDecode, QStringLiteral("damaged audio in %1").arg(path)));
      return false;
    }
  }
  return true;
}

// Runs the stream through its decoder as decode does, keeping only the number of samples; the same damage and
// limits give the same errors.
std::optional<SampleCount> decodedSampleCount(const QString& path, OpenedStream& opened, const InputLimits& limits,
                                              fnd::Error* error) {
  const CodecContextPtr ctx = openDecoder(path, opened, error);
  if (!ctx) {
    return std::nullopt;
  }
  SampleCount count;
  const bool decoded = decodeFrames(path, opened, ctx.get(), error, [&](AVFrame& frame, std::optional<fnd::Error>& stop) {
    // The frames are added up under a single rate, so a rate that changes midway would make the
    // sum meaningless and counts as damage.
    if (!plausible(frame.sample_rate, frame.ch_layout.nb_channels) ||
        (count.sampleRate != 0 && frame.sample_rate != count.sampleRate)) {
      stop = makeError(kErrorDecode, QStringLiteral("damaged audio in %1").arg(path));
      return 1;
    }
    count.sampleRate = frame.sample_rate;
    count.frames += frame.nb_samples;
    // Tested at each frame, so an overlong file stops at the limit and not after a full decode. At
    // 8000 Hz a limit of 60 seconds is crossed just after 480000 frames.
    if (static_cast<double>(count.frames) / count.sampleRate > limits.maxMediaSeconds) {
      stop = makeError(kErrorTooLarge, QStringLiteral("audio too long: %1").arg(path));
      return 1;
    }
    return 0;
  });
  if (!decoded) {
    return std::nullopt;
  }
  // With no frames the rate may still be 0, and probeAudio divides by it.
  if (count.frames == 0) {
    setError(error, makeError(kErrorDecode, QStringLiteral("no audio decoded from %1").arg(path)));
    return std::nullopt;
  }
  return count;
}

}  // namespace

// Describes the stream from its headers and settles the length from the first source that applies:
// the decoder for AMR, the stream's duration, the container's duration, and last a full decode.
// The final range check applies to all four.
std::optional<AudioInfo> probeAudio(const QString& path, fnd::Error* error, const InputLimits& limits) {
  auto opened = openAudio(path, limits, error);
  if (!opened) {
    return std::nullopt;
  }
  AVFormatContext* fc = opened->input->context();
  const AVCodecParameters* par = opened->stream->codecpar;
  AudioInfo info;
  info.container = QString::fromUtf8(fc->iformat->name);
  info.codec = QString::fromUtf8(avcodec_get_name(par->codec_id));
  info.sampleRate = par->sample_rate;
  info.channels = par->ch_layout.nb_channels;
  // The fallback is the rate of the whole file, which takes in the container and other streams.
  info.bitRate = par->bit_rate > 0 ? par->bit_rate : fc->bit_rate;
  if (par->codec_id == AV_CODEC_ID_AMR_NB) {
    // AMR has no length in its header, and a count of packets would take any bytes after the header for frames:
    // only what the decoder accepts counts, so a file the decoder refuses is refused here too.
    const auto samples = decodedSampleCount(path, *opened, limits, error);
    if (!samples) {
      return std::nullopt;
    }
    info.duration = static_cast<double>(samples->frames) / samples->sampleRate;
  } else if (opened->stream->duration != AV_NOPTS_VALUE && opened->stream->duration > 0) {
    // Stream durations count ticks of the stream's time base: 441000 ticks of 1/44100 are 10
    // seconds. The container's duration below counts microseconds, so 2500000 there is 2.5
    // seconds.
    info.duration = static_cast<double>(opened->stream->duration) * av_q2d(opened->stream->time_base);
  } else if (fc->duration != AV_NOPTS_VALUE && fc->duration > 0) {
    info.duration = static_cast<double>(fc->duration) / AV_TIME_BASE;
  } else {
    fnd::Error decodeError;
    // Opens the file a second time; the 0 keeps its own channel count.
    const auto pcm = decodeAudio(path, &decodeError, 0, limits);
    if (!pcm) {
      setError(error, decodeError);
      return std::nullopt;
    }
    info.duration = pcm->duration();
  }
  // A header can declare any length at all, so the value is checked even when nothing was decoded.
  if (!std::isfinite(info.duration) || info.duration < 0 || info.duration > limits.maxMediaSeconds) {
    setError(error, makeError(kErrorTooLarge, QStringLiteral("implausible audio duration in %1").arg(path)));
    return std::nullopt;
  }
  return info;
}

// Decodes the stream to interleaved float at its own rate, using a converter built from the first
// frame and rebuilt when the sample format or channel count changes. The length is then compared
// with the declared one: too short is an error, and a surplus is cut off.
std::optional<AudioPcm> decodeAudio(const QString& path, fnd::Error* error, int channels,
                                    const InputLimits& limits) {
  auto opened = openAudio(path, limits, error);
  if (!opened) {
    return std::nullopt;
  }
  AVFormatContext* fc = opened->input->context();
  AVStream* stream = opened->stream;
  const CodecContextPtr ctx = openDecoder(path, *opened, error);
  if (!ctx) {
    return std::nullopt;
  }
  AudioPcm pcm;
  // 0 keeps the decoder's count, and a request above 8 is cut to 8.
  pcm.channels = channels > 0 ? std::min(channels, kMaxChannels) : ctx->ch_layout.nb_channels;
  SwrPtr swr;
  // The input the converter was built for; a frame that differs from it needs a new one.
  int swrRate = 0;
  int swrFormat = -1;
  int swrChannels = 0;
  const auto fail = [&](fnd::Error e) {
    setError(error, std::move(e));
    return std::optional<AudioPcm>();
  };
  const bool decoded = decodeFrames(path, *opened, ctx.get(), error, [&](AVFrame& frame, std::optional<fnd::Error>& stop) {
    const int frameChannels = frame.ch_layout.nb_channels;
    if (!plausible(frame.sample_rate, frameChannels)) {
      stop = makeError(kErrorDecode, QStringLiteral("damaged audio in %1").arg(path));
      return 1;
    }
    // Empty only at the first frame, since a converter dropped below is rebuilt within the same
    // call. The rate is thus fixed once, and later frames must match it.
    if (!swr) {
      pcm.sampleRate = frame.sample_rate;
    } else if (frame.sample_rate != swrRate || frame.format != swrFormat || frameChannels != swrChannels) {
      // A stream whose rate changes midway is not something our recorders make.
      if (frame.sample_rate != pcm.sampleRate) {
        stop = makeError(kErrorDecode, QStringLiteral("audio rate changes within %1").arg(path));
        return 1;
      }
      // Input and output rates are equal, so the converter holds no delayed samples and none are
      // lost with it. For the same reason there is no flush after the last frame.
      swr.reset();
    }
    if (!swr) {
      // Some files give a channel count but no speaker order. The default arrangement for that
      // count then stands in, so that mixing to another count has a defined start.
      AVChannelLayout inLayout = frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ? layoutOf(frameChannels) : frame.ch_layout;
      AVChannelLayout outLayout = layoutOf(pcm.channels);
      SwrContext* raw = nullptr;
      int s = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, pcm.sampleRate, &inLayout,
                                  static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
      swr.reset(raw);
      if (s >= 0) {
        s = swr_init(swr.get());
      }
      if (s < 0) {
        return s;
      }
      swrRate = frame.sample_rate;
      swrFormat = frame.format;
      swrChannels = frameChannels;
    }
    const std::size_t before = pcm.samples.size();
    // An upper bound on what this frame can yield. The vector grows to it and is cut back to the
    // number made, so that no gap is left between frames.
    const int room = swr_get_out_samples(swr.get(), frame.nb_samples);
    if (room < 0) {
      return room;
    }
    pcm.samples.resize(before + static_cast<std::size_t>(room) * pcm.channels);
    auto* outPtr = reinterpret_cast<std::uint8_t*>(pcm.samples.data() + before);
    const int made = swr_convert(swr.get(), &outPtr, room, const_cast<const std::uint8_t**>(frame.extended_data),
                                 frame.nb_samples);
    if (made < 0) {
      return made;
    }
    pcm.samples.resize(before + static_cast<std::size_t>(made) * pcm.channels);
    // Checked after each frame, so the samples kept never run more than about one frame past the
    // limit.
    if (pcm.duration() > limits.maxMediaSeconds) {
      stop = makeError(kErrorTooLarge, QStringLiteral("audio too long: %1").arg(path));
      return 1;
    }
    return 0;
  });
  if (!decoded) {
    return std::nullopt;
  }
  if (pcm.frameCount() == 0) {
    return fail(makeError(kErrorDecode, QStringLiteral("no audio decoded from %1").arg(path)));
  }
  // A duration that FFmpeg estimated from the bit rate is too rough to judge by, so only other
  // declared lengths are used to find missing sound or trim padding.
  if (fc->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE && stream->duration != AV_NOPTS_VALUE &&
      stream->duration > 0) {
    const double declared = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (isCutShort(pcm.duration(), declared)) {
      return fail(makeError(kErrorDecode, QStringLiteral("truncated audio in %1").arg(path)));
    }
    // The encoder's padding after the last sample is not part of the sound.
    const auto frames = static_cast<long long>(std::llround(declared * pcm.sampleRate));
    // A sound declared as 1 second at 44100 Hz may decode to 44 blocks of 1024, which is 45056
    // samples; the last 956 are dropped.
    if (frames > 0 && frames < pcm.frameCount()) {
      pcm.samples.resize(static_cast<std::size_t>(frames * pcm.channels));
    }
  }
  return pcm;
}

}  // namespace media::codecs
