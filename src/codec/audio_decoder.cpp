/*
 * Decodes a sound's packets with libavcodec and gathers the result as interleaved 16-bit PCM, up
 * to a limit of samples per channel. DecodeSound opens one decoder and feeds it a packet at a
 * time; after each one sent it drains the finished frames through a single ToS16, which appends
 * them to the growing DecodedSound. The decoder keeps state between packets, so they must come in
 * stream order, and a final null packet brings out what it still holds.
 */
#include "codec/audio_decoder.h"

#include "codec/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace quarrimo {
namespace {

struct ResamplerDeleter {
  // swr_free takes the pointer's address and nulls it, which here clears just the local copy.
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
  // Reached only for a value outside the enum; no decoder has this id, so DecodeSound then throws
  // "no decoder".
  return AV_CODEC_ID_NONE;
}

// Turns decoded frames of any sample format into interleaved 16-bit samples.
class ToS16 {
 public:
  // The caller sets out.channels from the frame before this call, since the byte counts below rest
  // on it.
  void Append(const AVFrame& frame, DecodedSound& out, std::uint64_t max_frames) {
    if (out.frames >= max_frames || frame.nb_samples <= 0) return;
    if (!swr_ || frame.format != format_) Open(frame);
    // The samples still wanted, capped so that the cast stays within int. With max_frames 1000 and
    // 900 already kept, a frame of 256 samples gets room for 100, which is 400 bytes in stereo.
    const auto room = static_cast<int>(std::min<std::uint64_t>(max_frames - out.frames, INT32_MAX / 8));
    const int most = std::min(swr_get_out_samples(swr_.get(), frame.nb_samples), room);
    const std::size_t bytes_per_frame = 2u * static_cast<std::size_t>(out.channels);
    const std::size_t at = out.pcm.size();
    // The estimate is an upper bound, so the buffer grows to it first and is cut to what was
    // really written after the conversion.
    out.pcm.resize(at + static_cast<std::size_t>(most) * bytes_per_frame);
    std::uint8_t* dst = out.pcm.data() + at;
    const int got = swr_convert(swr_.get(), &dst, most, const_cast<const std::uint8_t**>(frame.extended_data),
                                frame.nb_samples);
    if (got < 0) throw SoundDecodeError("cannot convert the samples: " + ffmpeg::ErrorText(got));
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
    // Owned before the check below, so a context that fails to initialise is still freed when this
    // throws.
    swr_.reset(swr);
    if (rc < 0 || swr_init(swr) < 0) throw SoundDecodeError("cannot convert the samples");
    format_ = frame.format;
  }

  std::unique_ptr<SwrContext, ResamplerDeleter> swr_;
  int format_ = -1;
};

// Speex data holds its frames back to back, padded only at the end. FFmpeg's
// own Speex decoder (as of 5.1) decodes the first frame of such a packet and
// drops the rest; the libspeex wrapper decodes them all, so it goes first
// wherever FFmpeg was built with it.
const AVCodec* FindDecoder(SoundCodec codec) {
  if (codec == SoundCodec::kSpeex)
    if (const AVCodec* libspeex = avcodec_find_decoder_by_name("libspeex")) return libspeex;
  return avcodec_find_decoder(CodecId(codec));
}

}  // namespace

DecodedSound DecodeSound(SoundCodec codec, int rate, int channels, std::span<const std::vector<ByteView>> packets,
                         std::uint64_t max_frames) {
  ffmpeg::BeginQuietly();
  const AVCodec* decoder = FindDecoder(codec);
  if (decoder == nullptr) throw SoundDecodeError("no decoder");
  ffmpeg::CodecContext context(avcodec_alloc_context3(decoder));
  if (!context) throw std::bad_alloc();
  context->sample_rate = rate;
  av_channel_layout_default(&context->ch_layout, channels);
  if (const int rc = avcodec_open2(context.get(), decoder, nullptr); rc < 0)
    throw SoundDecodeError("cannot open the decoder: " + ffmpeg::ErrorText(rc));

  DecodedSound out;
  out.rate = rate;
  out.channels = channels;
  ToS16 convert;
  const ffmpeg::Frame frame = ffmpeg::NewFrame();
  const ffmpeg::Packet packet = ffmpeg::NewPacket();
  const auto drain = [&] {
    while (true) {
      // One packet may yield several frames, so this reads until the decoder wants more input
      // (EAGAIN) or, after the final null packet, has nothing left (EOF).
      const int rc = avcodec_receive_frame(context.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) throw SoundDecodeError(ffmpeg::ErrorText(rc));
      out.rate = frame->sample_rate;
      out.channels = frame->ch_layout.nb_channels;
      convert.Append(*frame, out, max_frames);
      av_frame_unref(frame.get());
    }
  };
  for (const std::vector<ByteView>& pieces : packets) {
    if (out.frames >= max_frames) break;
    if (!ffmpeg::FillPacket(*packet, pieces)) throw SoundDecodeError("a block too large to decode");
    // A packet without bytes holds no sound, and libavcodec would refuse it or take it as the end
    // of the input.
    if (packet->size == 0) {
      av_packet_unref(packet.get());
      continue;
    }
    const int rc = avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    if (rc < 0 && rc != AVERROR(EAGAIN)) throw SoundDecodeError(ffmpeg::ErrorText(rc));
    drain();
  }
  // A null packet tells the decoder that the input has ended, so that it releases delayed frames;
  // if the limit was reached, Append ignores them.
  avcodec_send_packet(context.get(), nullptr);
  drain();
  if (out.frames == 0 && !packets.empty()) throw SoundDecodeError("no samples decoded");
  return out;
}

}  // namespace quarrimo
