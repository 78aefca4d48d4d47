// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/av/av_module.h"

#include "codec/av/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace quarrimo::av {
namespace {

// Builds WAV and FLV files in memory by driving libavformat's muxers. WriteWav and WriteFlv take
// the same path: a MemoryFile, a Muxer over it, the stream's codec parameters, then Start, a Write
// for each packet, Finish, and Take for the bytes. The parameters have to be set before Start,
// because the header is made from them. A negative FFmpeg result passed to Check becomes a
// CodecError with the library's own text.
void Check(int rc, const char* what) {
  if (rc < 0) throw CodecError(CodecFailure::kMediaFailed, std::string(what) + ": " + ffmpeg::ErrorText(rc));
}

struct ContextDeleter {
  void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};

// A muxer of `format` writing into `out`, with one stream.
class Muxer {
 public:
  Muxer(const char* format, ffmpeg::MemoryFile& out) {
    AVFormatContext* context = nullptr;
    Check(avformat_alloc_output_context2(&context, nullptr, format, nullptr), "no muxer");
    context_.reset(context);
    // The I/O context still belongs to `out`, which must outlive the muxer; both writers declare
    // the file first for that reason.
    context_->pb = out.io();
    context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    stream_ = avformat_new_stream(context_.get(), nullptr);
    if (stream_ == nullptr) throw std::bad_alloc();
  }

  AVStream* stream() { return stream_; }

  void Start() { Check(avformat_write_header(context_.get(), nullptr), "cannot write the header"); }

  void Write(const std::vector<ByteView>& pieces, std::int64_t dts, std::int64_t duration, bool key,
             AVRational time_base, std::int64_t composition_ms = 0) {
    const ffmpeg::Packet packet = ffmpeg::NewPacket();
    if (!ffmpeg::FillPacket(*packet, pieces)) throw CodecError(CodecFailure::kMediaFailed, "a packet too large to write");
    // The stream's time base is read here and not remembered from the setup, because writing the
    // header may change it.
    packet->dts = av_rescale_q(dts, time_base, stream_->time_base);
    // The composition offset is in milliseconds whatever the unit of `dts`; with 0 the picture is
    // shown at its decoding time.
    packet->pts = packet->dts + av_rescale_q(composition_ms, AVRational{1, 1000}, stream_->time_base);
    packet->duration = av_rescale_q(duration, time_base, stream_->time_base);
    packet->stream_index = stream_->index;
    if (key) packet->flags |= AV_PKT_FLAG_KEY;
    // No interleaving is needed with a single stream, but packets must come in order of dts. The
    // packet stays ours and is freed on return.
    Check(av_write_frame(context_.get(), packet.get()), "cannot write a packet");
  }

  void Finish() {
    Check(av_write_trailer(context_.get()), "cannot finish the file");
    // Take returns the MemoryFile's own bytes, so whatever the I/O buffer still holds has to be
    // pushed down first.
    avio_flush(context_->pb);
  }

 private:
  std::unique_ptr<AVFormatContext, ContextDeleter> context_;
  AVStream* stream_ = nullptr;
};

AVCodecID CodecOf(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::kSorensonH263: return AV_CODEC_ID_FLV1;
    case VideoCodec::kScreenVideo: return AV_CODEC_ID_FLASHSV;
    case VideoCodec::kVp6: return AV_CODEC_ID_VP6F;
    case VideoCodec::kVp6Alpha: return AV_CODEC_ID_VP6A;
    case VideoCodec::kScreenVideo2: return AV_CODEC_ID_FLASHSV2;
    case VideoCodec::kH264: return AV_CODEC_ID_H264;
  }
  return AV_CODEC_ID_NONE;
}

}  // namespace

// Far more than the muxer's RIFF, format and LIST chunks come to.
constexpr std::size_t kWavHeadersBytes = 1024;

Bytes WriteWav(int rate, int channels, int bits, std::span<const ByteView> pcm) {
  ffmpeg::BeginQuietly();
  ffmpeg::MemoryFile out;
  Muxer muxer("wav", out);
  AVCodecParameters* p = muxer.stream()->codecpar;
  p->codec_type = AVMEDIA_TYPE_AUDIO;
  // WAV's 8-bit samples are unsigned; any other `bits` is labelled as signed 16-bit little-endian.
  p->codec_id = bits == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
  p->sample_rate = rate;
  av_channel_layout_default(&p->ch_layout, channels);
  p->bits_per_coded_sample = bits;
  p->block_align = channels * bits / 8;
  p->bit_rate = std::int64_t{rate} * channels * bits;
  muxer.stream()->time_base = {1, rate};
  // The data in packets of whole sample frames, each made of the pieces it
  // spans where they lie (the samples are never joined); what a last odd
  // byte leaves of a frame is dropped, as a player would.
  const std::size_t frame = static_cast<std::size_t>(p->block_align);
  std::size_t total = 0;
  for (const ByteView piece : pcm) total += piece.size();
  // Integer division rounds down to whole frames: 10 bytes of 4-byte frames become 8.
  total = total / frame * frame;
  // The file whole, so that it never grows by copying itself.
  out.Reserve(kWavHeadersBytes + total);
  muxer.Start();
  constexpr std::size_t kPacketFrames = 4096;
  std::int64_t pts = 0;
  std::size_t piece = 0, offset = 0;
  // 10000 frames go out as packets of 4096, 4096 and 1808; `total` is a multiple of `frame`, so n
  // / frame is exact.
  for (std::size_t at = 0; at < total; at += kPacketFrames * frame) {
    const std::size_t n = std::min(kPacketFrames * frame, total - at);
    std::vector<ByteView> parts;
    for (std::size_t left = n; left > 0;) {
      // `piece` and `offset` carry over between packets, so a piece may be split across several.
      // An empty piece adds no part and is stepped over by the test below. The index stays in
      // range because `total` is at most the sum of the sizes.
      const ByteView rest = pcm[piece].subspan(offset);
      const std::size_t take = std::min(left, rest.size());
      if (take > 0) parts.push_back(rest.first(take));
      left -= take;
      offset += take;
      if (offset == pcm[piece].size()) {
        ++piece;
        offset = 0;
      }
    }
    muxer.Write(parts, pts, static_cast<std::int64_t>(n / frame), true, AVRational{1, rate});
    pts += static_cast<std::int64_t>(n / frame);
  }
  muxer.Finish();
  return out.Take();
}

Bytes WriteFlv(const VideoStreamFormat& format, std::span<const MediaPacket> frames) {
  ffmpeg::BeginQuietly();
  // An FLV tag's size field has 24 bits; the muxer would cut a larger one's
  // size short and write a file that no player can read.
  const std::size_t header = FlvFrameHeaderBytes(format.codec);
  // All frames are measured before anything is written. The figures in the error leave out the
  // header, so they speak of the frame's own data.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::size_t size = header;
    for (const ByteView piece : frames[i].pieces) size += piece.size();
    if (size > kFlvMaxTagData) throw CodecError(CodecFailure::kVideoFrameTooLarge, "a video frame too large for FLV",
                                                {.frame = i, .size = size - header, .most = kFlvMaxTagData - header});
  }
  ffmpeg::MemoryFile out;
  Muxer muxer("flv", out);
  AVCodecParameters* p = muxer.stream()->codecpar;
  p->codec_type = AVMEDIA_TYPE_VIDEO;
  p->codec_id = CodecOf(format.codec);
  p->width = format.width;
  p->height = format.height;
  // The muxer writes VP6's crop byte from the extradata.
  Bytes extradata = format.extradata;
  if ((format.codec == VideoCodec::kVp6 || format.codec == VideoCodec::kVp6Alpha) && extradata.empty())
    extradata.push_back(Vp6CropAdjustment(format.width, format.height));
  if (!extradata.empty()) {
    // The codec parameters own this memory and free it with FFmpeg's allocator, so it must come
    // from av_mallocz, which also zeroes the padding decoders may read past the end.
    p->extradata = static_cast<std::uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (p->extradata == nullptr) throw std::bad_alloc();
    std::memcpy(p->extradata, extradata.data(), extradata.size());
    p->extradata_size = static_cast<int>(extradata.size());
  }
  // A frame's dts counts frames, so its unit is the inverse of the rate: at 30000/1001 frames a
  // second, dts 30 lands on 1001 ms.
  const AVRational frame_duration{format.frame_rate_den, format.frame_rate_num};
  muxer.stream()->time_base = {1, 1000};
  muxer.stream()->avg_frame_rate = {format.frame_rate_num, format.frame_rate_den};
  muxer.Start();
  for (const MediaPacket& frame : frames)
    muxer.Write(frame.pieces, frame.dts, 1, frame.key, frame_duration, frame.composition_ms);
  muxer.Finish();
  return out.Take();
}

}  // namespace quarrimo::av
