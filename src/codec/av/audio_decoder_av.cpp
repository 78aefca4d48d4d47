// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/av/av_module.h"

#include "codec/av/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
}
#if defined(QUARRIMO_HAVE_LIBSPEEX)
#include <speex/speex.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quarrimo::av {
namespace {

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

// Speex data holds its frames back to back, padded only at the end. FFmpeg's
// own Speex decoder (as of 5.1) decodes the first frame of such a packet and
// drops the rest; the libspeex wrapper decodes them all, so it goes first
// wherever FFmpeg was built with it.
const AVCodec* FindDecoder(SoundCodec codec) {
  if (codec == SoundCodec::kSpeex)
    if (const AVCodec* libspeex = avcodec_find_decoder_by_name("libspeex")) return libspeex;
  return avcodec_find_decoder(CodecId(codec));
}

#if defined(QUARRIMO_HAVE_LIBSPEEX)
// Speex straight through libspeex. A sound's data, or a stream block, holds
// its frames back to back with no header to say how many, and a whole event
// sound is one such run: FFmpeg's wrapper of libspeex copies each run into a
// buffer that libspeex grows with a notice on the terminal for anything
// longer than 2000 bytes, so the frames are read here from the data where it
// lies. A run ends where fewer than 5 bits are left or a terminator code
// (15) comes.
class SpeexDecoder {
 public:
  explicit SpeexDecoder(int rate) {
    const int mode = rate <= 8000 ? SPEEX_MODEID_NB : rate <= 16000 ? SPEEX_MODEID_WB : SPEEX_MODEID_UWB;
    state_ = speex_decoder_init(speex_lib_get_mode(mode));
    if (state_ == nullptr) throw CodecError(CodecFailure::kSoundUndecodable, "cannot open the decoder");
    speex_decoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frame_size_);
  }
  // The bits only ever point into the movie's data (set per run below), so
  // there is no buffer of libspeex's own to free.
  ~SpeexDecoder() { speex_decoder_destroy(state_); }
  SpeexDecoder(const SpeexDecoder&) = delete;
  SpeexDecoder& operator=(const SpeexDecoder&) = delete;

  void Decode(ByteView run, DecodedSound& out, std::uint64_t max_frames) {
    if (run.empty() || frame_size_ <= 0) return;
    // libspeex only reads the buffer it is given.
    speex_bits_set_bit_buffer(&bits_, const_cast<std::uint8_t*>(run.data()), static_cast<int>(run.size()));
    std::vector<spx_int16_t> samples(static_cast<std::size_t>(frame_size_));
    while (out.frames < max_frames && speex_bits_remaining(&bits_) >= 5 &&
           speex_bits_peek_unsigned(&bits_, 5) != 0xF) {
      const int rc = speex_decode_int(state_, &bits_, samples.data());
      if (rc == -1) break;  // the end of the run
      if (rc < 0) throw CodecError(CodecFailure::kSoundUndecodable, "damaged Speex frame");
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), max_frames - out.frames));
      const std::size_t at = out.pcm.size();
      out.pcm.resize(at + 2 * take);
      for (std::size_t i = 0; i < take; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        out.pcm[at + 2 * i] = static_cast<std::uint8_t>(v);
        out.pcm[at + 2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
      }
      out.frames += take;
    }
  }

 private:
  void* state_ = nullptr;
  SpeexBits bits_{};
  int frame_size_ = 0;
};

DecodedSound DecodeSpeex(int rate, std::span<const std::vector<ByteView>> packets, std::uint64_t max_frames) {
  DecodedSound out;
  out.rate = rate;
  out.channels = 1;
  SpeexDecoder decoder(rate);
  Bytes joined;
  for (const std::vector<ByteView>& pieces : packets) {
    if (out.frames >= max_frames) break;
    LookForCancel();
    ByteView run = pieces.size() == 1 ? pieces.front() : ByteView();
    if (pieces.size() > 1) {
      joined.clear();
      for (const ByteView piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
      run = joined;
    }
    if (run.size() > static_cast<std::size_t>(INT32_MAX)) throw CodecError(CodecFailure::kSoundUndecodable, "a block too large to decode");
    decoder.Decode(run, out, max_frames);
  }
  if (out.frames == 0 && !packets.empty()) throw CodecError(CodecFailure::kSoundUndecodable, "no samples decoded");
  return out;
}
#endif

}  // namespace

DecodedSound DecodeSound(SoundCodec codec, int rate, int channels, std::span<const std::vector<ByteView>> packets,
                         std::uint64_t max_frames) {
#if defined(QUARRIMO_HAVE_LIBSPEEX)
  if (codec == SoundCodec::kSpeex && channels == 1) return DecodeSpeex(rate, packets, max_frames);
#endif
  ffmpeg::BeginQuietly();
  const AVCodec* decoder = FindDecoder(codec);
  if (decoder == nullptr) throw CodecError(CodecFailure::kSoundUndecodable, "no decoder");
  ffmpeg::CodecContext context(avcodec_alloc_context3(decoder));
  if (!context) throw std::bad_alloc();
  context->sample_rate = rate;
  av_channel_layout_default(&context->ch_layout, channels);
  if (const int rc = avcodec_open2(context.get(), decoder, nullptr); rc < 0)
    throw CodecError(CodecFailure::kSoundUndecodable, "cannot open the decoder: " + ffmpeg::ErrorText(rc));

  DecodedSound out;
  out.rate = rate;
  out.channels = channels;
  ffmpeg::ToS16 convert;
  const ffmpeg::Frame frame = ffmpeg::NewFrame();
  const ffmpeg::Packet packet = ffmpeg::NewPacket();
  const auto drain = [&] {
    while (true) {
      const int rc = avcodec_receive_frame(context.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) throw CodecError(CodecFailure::kSoundUndecodable, ffmpeg::ErrorText(rc));
      out.rate = frame->sample_rate;
      out.channels = frame->ch_layout.nb_channels;
      if (!convert.Append(*frame, out.pcm, out.frames, max_frames))
        throw CodecError(CodecFailure::kSoundUndecodable, "cannot convert the samples");
      av_frame_unref(frame.get());
    }
  };
  for (const std::vector<ByteView>& pieces : packets) {
    if (out.frames >= max_frames) break;
    LookForCancel();
    if (!ffmpeg::FillPacket(*packet, pieces)) throw CodecError(CodecFailure::kSoundUndecodable, "a block too large to decode");
    if (packet->size == 0) {
      av_packet_unref(packet.get());
      continue;
    }
    const int rc = avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    if (rc < 0 && rc != AVERROR(EAGAIN)) throw CodecError(CodecFailure::kSoundUndecodable, ffmpeg::ErrorText(rc));
    drain();
  }
  avcodec_send_packet(context.get(), nullptr);
  drain();
  if (out.frames == 0 && !packets.empty()) throw CodecError(CodecFailure::kSoundUndecodable, "no samples decoded");
  return out;
}

}  // namespace quarrimo::av
