/*
 * Builds WAV and FLV files in memory with libavformat, and decodes a file held in memory to find
 * out whether its video is intact. Both writers take the same path: a MemoryOutput collects the
 * bytes, a Muxer borrows its AVIO context, the stream's codec parameters are filled in, and then
 * Start, Write for the packets, Finish and Take follow in that order. The check runs the other
 * way, from a MemoryInput through the demuxer into a decoder, and reports damage by throwing
 * VideoDecodeError. The memory object is declared before whatever uses its AVIO context, so it is
 * destroyed after it.
 */
#include "codec/media_io.h"

#include "codec/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace quarrimo {
namespace {

// FFmpeg returns negative codes for failure, and some calls return positive values on success, so
// only values below zero throw.
void Check(int rc, const char* what) {
  if (rc < 0) throw MediaError(std::string(what) + ": " + ffmpeg::ErrorText(rc));
}

// A growable buffer that libavformat writes into and seeks in.
class MemoryOutput {
 public:
  MemoryOutput() {
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer == nullptr) throw std::bad_alloc();
    // The 1 opens the context for writing. `this` becomes the callbacks' opaque pointer, so the
    // object must stay at one address while the context lives; copying is deleted for that reason
    // too.
    io_ = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &MemoryOutput::WritePacket, &MemoryOutput::Seek);
    if (io_ == nullptr) {
      // The destructor does not run when a constructor throws, so the buffer has to be released
      // here.
      av_free(buffer);
      throw std::bad_alloc();
    }
  }
  ~MemoryOutput() {
    // avio_context_free leaves the buffer alone. It is freed through io_->buffer because
    // libavformat may have replaced the one allocated in the constructor.
    if (io_ != nullptr) av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;

  AVIOContext* io() { return io_; }
  // Call this after Muxer::Finish, since until the flush the last bytes may still sit in the AVIO
  // buffer. It moves the bytes out, so it gives the file once.
  Bytes Take() { return std::move(bytes_); }

 private:
  // libavformat of FFmpeg 5 passes the data as non-const; it is only read.
  static int WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<MemoryOutput*>(opaque);
    // A write lands at position_, not at the end, so a muxer can seek back and patch a header.
    // With 100 bytes held and position_ at 4, writing 4 bytes replaces bytes 4 to 7 and leaves the
    // size at 100.
    const std::size_t end = self->position_ + static_cast<std::size_t>(size);
    if (end > self->bytes_.size()) self->bytes_.resize(end);
    std::memcpy(self->bytes_.data() + self->position_, data, static_cast<std::size_t>(size));
    self->position_ = end;
    return size;
  }
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MemoryOutput*>(opaque);
    const auto size = static_cast<std::int64_t>(self->bytes_.size());
    std::int64_t to = 0;
    // AVSEEK_FORCE is a flag that may be combined with whence, so it is masked off first.
    // AVSEEK_SIZE only asks for the size and must not move the position.
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return size;
      case SEEK_SET: to = offset; break;
      case SEEK_CUR: to = static_cast<std::int64_t>(self->position_) + offset; break;
      case SEEK_END: to = size + offset; break;
      default: return AVERROR(EINVAL);
    }
    // A position past the end is accepted here; the next WritePacket grows the buffer to reach it.
    if (to < 0) return AVERROR(EINVAL);
    self->position_ = static_cast<std::size_t>(to);
    return to;
  }

  AVIOContext* io_ = nullptr;
  Bytes bytes_;
  std::size_t position_ = 0;
};

struct ContextDeleter {
  // This frees the context and its streams but not pb, which belongs to the MemoryOutput.
  void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};

// A muxer of `format` writing into `out`, with one stream.
class Muxer {
 public:
  Muxer(const char* format, MemoryOutput& out) {
    AVFormatContext* context = nullptr;
    Check(avformat_alloc_output_context2(&context, nullptr, format, nullptr), "no muxer");
    // Ownership passes to context_ before the next step that can throw, so a failure to add the
    // stream still frees the context.
    context_.reset(context);
    context_->pb = out.io();
    context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    stream_ = avformat_new_stream(context_.get(), nullptr);
    if (stream_ == nullptr) throw std::bad_alloc();
  }

  AVStream* stream() { return stream_; }

  // Codec parameters and the wished time base must be set before this call. The muxer may replace
  // the stream's time base here, which is why Write reads it afresh for each packet.
  void Start() { Check(avformat_write_header(context_.get(), nullptr), "cannot write the header"); }

  // `dts` and `duration` count in `time_base`, while `composition_ms` is in milliseconds. At 25
  // frames a second and a stream base of 1/1000, dts 3 with a composition time of 40 becomes dts
  // 120 and pts 160.
  void Write(const std::vector<ByteView>& pieces, std::int64_t dts, std::int64_t duration, bool key,
             AVRational time_base, std::int64_t composition_ms = 0) {
    const ffmpeg::Packet packet = ffmpeg::NewPacket();
    if (!ffmpeg::FillPacket(*packet, pieces)) throw MediaError("a packet too large to write");
    packet->dts = av_rescale_q(dts, time_base, stream_->time_base);
    packet->pts = packet->dts + av_rescale_q(composition_ms, AVRational{1, 1000}, stream_->time_base);
    packet->duration = av_rescale_q(duration, time_base, stream_->time_base);
    packet->stream_index = stream_->index;
    if (key) packet->flags |= AV_PKT_FLAG_KEY;
    // av_write_frame does no reordering, so packets must come in dts order. It leaves the packet
    // with the caller, and the smart pointer frees it.
    Check(av_write_frame(context_.get(), packet.get()), "cannot write a packet");
  }

  void Finish() {
    // Writing the trailer can seek back to fill in sizes known only now, so the output has to be
    // seekable until this is done.
    Check(av_write_trailer(context_.get()), "cannot finish the file");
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

// Bytes of a file in memory that libavformat reads and seeks in.
class MemoryInput {
 public:
  // The bytes are viewed, not copied, so they must outlive this object.
  explicit MemoryInput(ByteView bytes) : bytes_(bytes) {
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer == nullptr) throw std::bad_alloc();
    io_ = avio_alloc_context(buffer, kBufferSize, 0, this, &MemoryInput::Read, nullptr, &MemoryInput::Seek);
    if (io_ == nullptr) {
      av_free(buffer);
      throw std::bad_alloc();
    }
  }
  ~MemoryInput() {
    if (io_ != nullptr) av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;

  AVIOContext* io() { return io_; }

 private:
  static int Read(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<MemoryInput*>(opaque);
    // position_ never passes the end, because Read clamps and Seek checks its target, so this
    // subtraction cannot wrap.
    const std::size_t n = std::min(static_cast<std::size_t>(size), self->bytes_.size() - self->position_);
    // libavformat expects the end of the data as AVERROR_EOF rather than as a count of zero.
    if (n == 0) return AVERROR_EOF;
    std::memcpy(data, self->bytes_.data() + self->position_, n);
    self->position_ += n;
    return static_cast<int>(n);
  }
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<std::int64_t>(self->bytes_.size());
    std::int64_t to = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return size;
      case SEEK_SET: to = offset; break;
      case SEEK_CUR: to = static_cast<std::int64_t>(self->position_) + offset; break;
      case SEEK_END: to = size + offset; break;
      default: return AVERROR(EINVAL);
    }
    // Unlike the output's Seek, this one refuses targets past the end, which Read relies on. The
    // end itself is allowed and makes the next Read report end of file.
    if (to < 0 || to > size) return AVERROR(EINVAL);
    self->position_ = static_cast<std::size_t>(to);
    return to;
  }

  ByteView bytes_;
  std::size_t position_ = 0;
  AVIOContext* io_ = nullptr;
};

struct InputDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

}  // namespace

std::size_t FlvFrameHeaderBytes(VideoCodec codec) {
  // The flags byte; VP6 adds its crop byte, H.264 its packet type and
  // composition time.
  switch (codec) {
    case VideoCodec::kVp6:
    case VideoCodec::kVp6Alpha: return 2;
    case VideoCodec::kH264: return 5;
    default: return 1;
  }
}

// Decodes the first video stream met and ignores the others. It returns normally when the data
// runs out or `max_total_pixels` is reached, and also when the file yields no video packet.
void CheckVideoDecodes(ByteView file, std::uint64_t max_frame_pixels, std::uint64_t max_total_pixels) {
  ffmpeg::BeginQuietly();
  MemoryInput in(file);
  AVFormatContext* opened = avformat_alloc_context();
  if (opened == nullptr) throw std::bad_alloc();
  opened->pb = in.io();
  opened->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context itself.
  if (const int rc = avformat_open_input(&opened, nullptr, nullptr, nullptr); rc < 0)
    throw VideoDecodeError(0, "cannot read the file back: " + ffmpeg::ErrorText(rc));
  const std::unique_ptr<AVFormatContext, InputDeleter> context(opened);

  ffmpeg::CodecContext decoder;
  int stream_index = -1;
  const ffmpeg::Packet packet = ffmpeg::NewPacket();
  const ffmpeg::Frame frame = ffmpeg::NewFrame();
  std::size_t index = 0;  // of the frame in the stream
  std::uint64_t pixels = 0;
  // Takes out the frames the decoder has ready. EAGAIN means it wants another packet and
  // AVERROR_EOF that it is fully flushed; neither is damage.
  const auto drain = [&] {
    while (true) {
      const int rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) throw VideoDecodeError(index, ffmpeg::ErrorText(rc));
      pixels += static_cast<std::uint64_t>(frame->width) * static_cast<std::uint64_t>(frame->height);
      av_frame_unref(frame.get());
    }
  };
  // The budget is tested between packets, so the last one may overshoot it. With a limit of
  // 1,000,000 and frames of 640 by 480 (307,200 pixels), three frames give 921,600 and a fourth is
  // still decoded.
  while (pixels < max_total_pixels) {
    const int rc = av_read_frame(context.get(), packet.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) throw VideoDecodeError(index, "cannot read the file back: " + ffmpeg::ErrorText(rc));
    const AVStream* stream = context->streams[packet->stream_index];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
      av_packet_unref(packet.get());
      continue;
    }
    // The decoder is opened at the first video packet, because some demuxers add streams only as
    // they read.
    if (!decoder) {
      const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
      if (codec == nullptr) throw VideoDecodeError(index, "no decoder for this codec");
      decoder.reset(avcodec_alloc_context3(codec));
      if (!decoder) throw std::bad_alloc();
      Check(avcodec_parameters_to_context(decoder.get(), stream->codecpar), "cannot set up the decoder");
      // max_pixels is signed, so a larger limit is capped first; a plain cast could turn it
      // negative.
      decoder->max_pixels = static_cast<std::int64_t>(std::min<std::uint64_t>(max_frame_pixels, INT64_MAX));
      // With frame threading, errors would surface some packets late and `index` would name the
      // wrong frame.
      decoder->thread_count = 1;
      // Damage is an error here, not something to hide as a player would.
      decoder->err_recognition |= AV_EF_EXPLODE;
      if (const int open = avcodec_open2(decoder.get(), codec, nullptr); open < 0)
        throw VideoDecodeError(index, "cannot open the decoder: " + ffmpeg::ErrorText(open));
      stream_index = packet->stream_index;
    }
    if (packet->stream_index != stream_index) {
      av_packet_unref(packet.get());
      continue;
    }
    const int sent = avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) throw VideoDecodeError(index, ffmpeg::ErrorText(sent));
    drain();
    // Some decoders (screen video's, for one) only log the damage they step
    // over and hand out a frame all the same: that is a failure here too.
    if (std::string complaint = ffmpeg::TakeComplaint(); !complaint.empty())
      throw VideoDecodeError(index, complaint);
    // Advanced only after the packet has passed its checks, so an error above names the packet
    // just sent.
    ++index;
  }
  if (decoder && pixels < max_total_pixels) {
    // A null packet starts the flush, which brings out frames the decoder held back for
    // reordering.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    // `index` is already one past the last packet here: after ten packets it is 10, and the
    // complaint is put down to frame 9.
    if (std::string complaint = ffmpeg::TakeComplaint(); !complaint.empty())
      throw VideoDecodeError(index > 0 ? index - 1 : 0, complaint);
  }
}

Bytes WriteWav(int rate, int channels, int bits, std::span<const ByteView> pcm) {
  ffmpeg::BeginQuietly();
  MemoryOutput out;
  Muxer muxer("wav", out);
  AVCodecParameters* p = muxer.stream()->codecpar;
  p->codec_type = AVMEDIA_TYPE_AUDIO;
  p->codec_id = bits == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
  p->sample_rate = rate;
  av_channel_layout_default(&p->ch_layout, channels);
  p->bits_per_coded_sample = bits;
  // Bytes in one sample frame: 16-bit stereo gives 2 * 16 / 8 = 4. It must be at least 1, since
  // the sizes below are divided by it.
  p->block_align = channels * bits / 8;
  p->bit_rate = std::int64_t{rate} * channels * bits;
  muxer.stream()->time_base = {1, rate};
  muxer.Start();
  // The data in packets of whole sample frames; what a last odd byte leaves
  // of a frame is dropped, as a player would.
  std::vector<std::uint8_t> joined;
  // The pieces are joined first because a sample frame may straddle two of them.
  for (const ByteView piece : pcm) joined.insert(joined.end(), piece.begin(), piece.end());
  const std::size_t frame = static_cast<std::size_t>(p->block_align);
  // With 4-byte frames, 10 bytes are cut to 10 / 4 * 4 = 8.
  joined.resize(joined.size() / frame * frame);
  constexpr std::size_t kPacketFrames = 4096;
  std::int64_t pts = 0;
  for (std::size_t at = 0; at < joined.size(); at += kPacketFrames * frame) {
    const std::size_t n = std::min(kPacketFrames * frame, joined.size() - at);
    muxer.Write({ByteView(joined).subspan(at, n)}, pts, static_cast<std::int64_t>(n / frame), true,
                AVRational{1, rate});
    // Timestamps count sample frames, matching the 1/rate time base: 10,000 frames go out as 4096,
    // 4096 and 1808, at 0, 4096 and 8192.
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
  // All sizes are checked before muxing begins. The exception carries the frame's index, its size
  // and the limit, both without the header bytes.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::size_t size = header;
    for (const ByteView piece : frames[i].pieces) size += piece.size();
    if (size > kFlvMaxTagData) throw FlvFrameTooLarge(i, size - header, kFlvMaxTagData - header);
  }
  MemoryOutput out;
  Muxer muxer("flv", out);
  AVCodecParameters* p = muxer.stream()->codecpar;
  p->codec_type = AVMEDIA_TYPE_VIDEO;
  p->codec_id = CodecOf(format.codec);
  p->width = format.width;
  p->height = format.height;
  // FLV stores VP6 with a byte of crop adjustment ahead of each frame, which
  // the muxer takes from the extradata; movies do not crop.
  Bytes extradata = format.extradata;
  if ((format.codec == VideoCodec::kVp6 || format.codec == VideoCodec::kVp6Alpha) && extradata.empty())
    extradata.push_back(0);
  if (!extradata.empty()) {
    // The codec parameters own this block and free it with FFmpeg's allocator, so it must come
    // from av_mallocz. FFmpeg requires the zeroed padding because its readers may run past the
    // end; extradata_size leaves it out.
    p->extradata = static_cast<std::uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (p->extradata == nullptr) throw std::bad_alloc();
    std::memcpy(p->extradata, extradata.data(), extradata.size());
    p->extradata_size = static_cast<int>(extradata.size());
  }
  // The frame rate turned over, so one tick is one frame and dts is a frame number: 30000/1001
  // frames a second gives ticks of 1001/30000 s. Each time is rounded from its own frame number,
  // so rounding errors do not add up.
  const AVRational frame_duration{format.frame_rate_den, format.frame_rate_num};
  muxer.stream()->time_base = {1, 1000};
  muxer.stream()->avg_frame_rate = {format.frame_rate_num, format.frame_rate_den};
  muxer.Start();
  for (const MediaPacket& frame : frames)
    muxer.Write(frame.pieces, frame.dts, 1, frame.key, frame_duration, frame.composition_ms);
  muxer.Finish();
  return out.Take();
}

}  // namespace quarrimo
