#include "codec/av/av_module.h"

#include "codec/av/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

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
  ffmpeg::ToS16 convert;
  const ffmpeg::Frame frame = ffmpeg::NewFrame();
  const ffmpeg::Packet packet = ffmpeg::NewPacket();
  const auto drain = [&] {
    while (true) {
      const int rc = avcodec_receive_frame(context.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) throw SoundDecodeError(ffmpeg::ErrorText(rc));
      out.rate = frame->sample_rate;
      out.channels = frame->ch_layout.nb_channels;
      if (!convert.Append(*frame, out.pcm, out.frames, max_frames))
        throw SoundDecodeError("cannot convert the samples");
      av_frame_unref(frame.get());
    }
  };
  for (const std::vector<ByteView>& pieces : packets) {
    if (out.frames >= max_frames) break;
    if (!ffmpeg::FillPacket(*packet, pieces)) throw SoundDecodeError("a block too large to decode");
    if (packet->size == 0) {
      av_packet_unref(packet.get());
      continue;
    }
    const int rc = avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    if (rc < 0 && rc != AVERROR(EAGAIN)) throw SoundDecodeError(ffmpeg::ErrorText(rc));
    drain();
  }
  avcodec_send_packet(context.get(), nullptr);
  drain();
  if (out.frames == 0 && !packets.empty()) throw SoundDecodeError("no samples decoded");
  return out;
}

}  // namespace quarrimo::av
