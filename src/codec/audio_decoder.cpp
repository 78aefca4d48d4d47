#include "codec/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace quarrimo {
namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ResamplerDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

AVCodecID CodecId(SoundCodec codec) {
  switch (codec) {
    case SoundCodec::kAdpcm: return AV_CODEC_ID_ADPCM_SWF;
    case SoundCodec::kNellymoser: return AV_CODEC_ID_NELLYMOSER;
    case SoundCodec::kSpeex: return AV_CODEC_ID_SPEEX;
    case SoundCodec::kAlaw: return AV_CODEC_ID_PCM_ALAW;
    case SoundCodec::kMulaw: return AV_CODEC_ID_PCM_MULAW;
  }
  return AV_CODEC_ID_NONE;
}

// Turns decoded frames of any sample format into interleaved 16-bit samples.
class ToS16 {
 public:
  void Append(const AVFrame& frame, DecodedSound& out, std::uint64_t max_frames) {
    if (out.frames >= max_frames || frame.nb_samples <= 0) return;
    if (!swr_ || frame.format != format_) Open(frame);
    const auto room = static_cast<int>(std::min<std::uint64_t>(max_frames - out.frames, INT32_MAX / 8));
    const int most = std::min(swr_get_out_samples(swr_.get(), frame.nb_samples), room);
    const std::size_t bytes_per_frame = 2u * static_cast<std::size_t>(out.channels);
    const std::size_t at = out.pcm.size();
    out.pcm.resize(at + static_cast<std::size_t>(most) * bytes_per_frame);
    std::uint8_t* dst = out.pcm.data() + at;
    const int got = swr_convert(swr_.get(), &dst, most, const_cast<const std::uint8_t**>(frame.extended_data),
                                frame.nb_samples);
    if (got < 0) throw SoundDecodeError("cannot convert the samples: " + AvError(got));
    out.pcm.resize(at + static_cast<std::size_t>(got) * bytes_per_frame);
    out.frames += static_cast<std::uint64_t>(got);
  }

 private:
  void Open(const AVFrame& frame) {
    SwrContext* swr = nullptr;
    AVChannelLayout layout{};  // FFmpeg 5 takes the layouts as non-const
    if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) throw std::bad_alloc();
    const int rc = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, frame.sample_rate, &layout,
                                       static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    swr_.reset(swr);
    if (rc < 0 || swr_init(swr) < 0) throw SoundDecodeError("cannot convert the samples");
    format_ = frame.format;
  }

  std::unique_ptr<SwrContext, ResamplerDeleter> swr_;
  int format_ = -1;
};

}  // namespace

DecodedSound DecodeSound(SoundCodec codec, int rate, int channels, std::span<const std::vector<ByteView>> packets,
                         std::uint64_t max_frames) {
  const AVCodec* decoder = avcodec_find_decoder(CodecId(codec));
  if (decoder == nullptr) throw SoundDecodeError("no decoder");
  std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(decoder));
  if (!context) throw std::bad_alloc();
  context->sample_rate = rate;
  av_channel_layout_default(&context->ch_layout, channels);
  if (const int rc = avcodec_open2(context.get(), decoder, nullptr); rc < 0)
    throw SoundDecodeError("cannot open the decoder: " + AvError(rc));

  DecodedSound out;
  out.rate = rate;
  out.channels = channels;
  ToS16 convert;
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!frame || !packet) throw std::bad_alloc();
  const auto drain = [&] {
    while (true) {
      const int rc = avcodec_receive_frame(context.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) throw SoundDecodeError(AvError(rc));
      out.rate = frame->sample_rate;
      out.channels = frame->ch_layout.nb_channels;
      convert.Append(*frame, out, max_frames);
      av_frame_unref(frame.get());
    }
  };
  for (const std::vector<ByteView>& pieces : packets) {
    if (out.frames >= max_frames) break;
    std::size_t size = 0;
    for (const ByteView piece : pieces) size += piece.size();
    if (size == 0) continue;
    if (const int rc = av_new_packet(packet.get(), static_cast<int>(size)); rc < 0) throw std::bad_alloc();
    std::size_t at = 0;
    for (const ByteView piece : pieces) {
      if (!piece.empty()) std::memcpy(packet->data + at, piece.data(), piece.size());
      at += piece.size();
    }
    const int rc = avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    if (rc < 0 && rc != AVERROR(EAGAIN)) throw SoundDecodeError(AvError(rc));
    drain();
  }
  avcodec_send_packet(context.get(), nullptr);
  drain();
  if (out.frames == 0 && !packets.empty()) throw SoundDecodeError("no samples decoded");
  return out;
}

}  // namespace quarrimo
