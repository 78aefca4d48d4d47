// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/video_handlers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "codec/media_io.h"
#include "codec/media_reader.h"
#include "swf/records.h"
#include "swf/problem.h"

namespace quarrimo {

// A stream as its tags describe it, and its frames in the order they come.
struct VideoStream {
  VideoStreamFormat format;
  std::vector<ByteView> frames;  // in the movie
  std::size_t line = 0;          // its item's line in the catalogue
};

namespace {

std::optional<VideoCodec> CodecOf(std::optional<VideoCodecId> id) {
  if (!id) return std::nullopt;
  switch (*id) {
    case VideoCodecId::kSorensonH263: return VideoCodec::kSorensonH263;
    case VideoCodecId::kScreenVideo: return VideoCodec::kScreenVideo;
    case VideoCodecId::kVp6: return VideoCodec::kVp6;
    case VideoCodecId::kVp6Alpha: return VideoCodec::kVp6Alpha;
    case VideoCodecId::kScreenVideo2: return VideoCodec::kScreenVideo2;
    case VideoCodecId::kH264: return VideoCodec::kH264;
  }
  return std::nullopt;
}

// Screen video: a header of block and image sizes (4 bits of block width in
// 16s less one, 12 of image width, the same for the height), then for each
// block a 16-bit size and that many bytes; a block of size 0 stays as the
// previous frame left it. Version 2 adds a flags byte to the header (its two
// low bits announce an image or a palette of the frame's own ahead of the
// blocks, which we do not walk) and one at the start of each block's bytes,
// whose bit 2 copies rows of the previous key frame into the block and bit 0
// primes the block's inflater with that frame's block. A frame stands alone
// when every block is there and none leans on an earlier frame.
bool IsScreenKeyFrame(ByteView frame, bool version2) {
  if (frame.size() < 4) return false;
  const std::size_t block_width = 16u * ((frame[0] >> 4) + 1u);
  const std::size_t image_width = static_cast<std::size_t>(frame[0] & 0x0F) << 8 | frame[1];
  const std::size_t block_height = 16u * ((frame[2] >> 4) + 1u);
  const std::size_t image_height = static_cast<std::size_t>(frame[2] & 0x0F) << 8 | frame[3];
  std::size_t at = 4;
  if (version2) {
    if (frame.size() < 5 || (frame[4] & 0x03) != 0) return false;
    at = 5;
  }
  const std::size_t blocks =
      (image_width + block_width - 1) / block_width * ((image_height + block_height - 1) / block_height);
  for (std::size_t i = 0; i < blocks; ++i) {
    if (frame.size() - at < 2) return false;
    const std::size_t size = LoadBe16(frame.data() + at);
    at += 2;
    if (size == 0 || size > frame.size() - at) return false;
    if (version2 && (frame[at] & 0x05) != 0) return false;
    at += size;
  }
  return true;
}

// Whether a frame can be decoded on its own, which FLV marks on every frame
// (and a decoder of screen video 2 goes by: it keeps each frame marked key
// as the one that later frames lean on).
// Sorenson H.263: after the 17-bit start code, 5 bits of version, 8 of
// temporal reference and 3 of picture size (with 8 or 16 bits of width and
// height for custom sizes) comes the picture type, 0 for an intra picture.
// VP6 marks inter frames in the top bit of its first byte.
bool IsKeyFrame(VideoCodec codec, ByteView frame) {
  switch (codec) {
    case VideoCodec::kSorensonH263: {
      if (frame.size() < 9) return false;
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 8 | frame[static_cast<std::size_t>(i)];
      const auto field = [&](int at, int width) { return (bits >> (64 - at - width)) & ((1u << width) - 1); };
      const std::uint64_t size_code = field(30, 3);
      const int type_at = 33 + (size_code == 0 ? 16 : size_code == 1 ? 32 : 0);
      if (type_at + 2 > 64) return false;
      return field(type_at, 2) == 0;
    }
    case VideoCodec::kVp6: return !frame.empty() && (frame[0] & 0x80) == 0;
    case VideoCodec::kVp6Alpha: return frame.size() > 3 && (frame[3] & 0x80) == 0;  // after the 24-bit alpha offset
    case VideoCodec::kScreenVideo: return IsScreenKeyFrame(frame, false);
    case VideoCodec::kScreenVideo2: return IsScreenKeyFrame(frame, true);
    case VideoCodec::kH264: return false;  // decided below from the NAL units
  }
  return false;
}

// SWF carries H.264 as FLV does: a packet type (0: the decoder
// configuration, 1: NAL units, 2: end of sequence), a signed 24-bit
// composition time offset in milliseconds (how much later than it is decoded
// a picture is shown, with B-frames), then the data. Key frames hold an IDR
// slice (NAL unit type 5).
struct AvcPacket {
  int type = -1;
  std::int32_t composition_ms = 0;
  ByteView data;
  bool key = false;
};

AvcPacket ReadAvcPacket(ByteView frame) {
  AvcPacket p;
  if (frame.size() < 4) return p;
  p.type = frame[0];
  const std::uint32_t offset = static_cast<std::uint32_t>(frame[1]) << 16 | frame[2] << 8 | frame[3];
  p.composition_ms = static_cast<std::int32_t>(offset ^ 0x800000u) - 0x800000;  // sign-extended
  p.data = frame.subspan(4);
  for (std::size_t at = 0; p.type == 1 && at + 4 < p.data.size();) {
    const std::uint32_t length = LoadBe32(p.data.data() + at);
    if ((p.data[at + 4] & 0x1F) == 5) p.key = true;
    if (length > p.data.size() - at - 4) break;
    at += 4 + length;
  }
  return p;
}

// The FLV file, written when first asked for and read back once to see that
// it plays; a stream that does not is lost with the problem saying why.
class FlvRecipe : public BytesRecipe {
 public:
  FlvRecipe(std::shared_ptr<VideoStream> stream, std::shared_ptr<const void> owner, std::size_t source_size,
            const Limits& limits, ItemOrigin origin)
      : stream_(std::move(stream)), owner_(std::move(owner)), source_size_(source_size),
        max_frame_pixels_(limits.decoded_pixels), max_total_pixels_(limits.checked_video_pixels), origin_(origin) {}

  Bytes Make() const override {
    std::vector<Problem> notices;
    return MakeNoting(notices);
  }

  // A stream whose frames mostly decode is kept, with a notice naming the
  // damaged ones; one where they mostly do not is lost with the first
  // frame's problem.
  Bytes MakeNoting(std::vector<Problem>& notices) const override {
    if (stream_->frames.empty()) return {};  // a stream without frames: nothing to play
    try {
      const std::vector<MediaPacket> packets = Packets();
      Bytes flv = WriteFlv(Format(), packets);
      const VideoCheck check = CheckVideoDecodes(flv, max_frame_pixels_, max_total_pixels_);
      // Frames a decoder takes without a word and gives no picture for
      // (H.264 slices of nothing, say) are no video either: a stream whose
      // frames mostly give none plays nothing.
      // (The file reader may drop such frames before the decoder sees them.)
      const std::size_t tried = check.trusted ? check.frames : packets.size();
      if (check.damaged.empty() && 2 * check.pictures < tried)
        throw ProblemError(At(Problem(MediaCode::kVideoUndecodable, {.frame = check.pictures + 1},
                                      "the decoder gave " + std::to_string(check.pictures) + " pictures for " +
                                          std::to_string(tried) + " frames")));
      if (check.damaged.empty()) return flv;
      const std::size_t damaged = check.damaged.size();
      if (check.stuck || 2 * damaged >= packets.size())
        throw ProblemError(At(Problem(MediaCode::kVideoUndecodable, {.frame = check.damaged.front() + 1},
                                      check.first_error)));
      std::string numbers;
      for (std::size_t i = 0; i < damaged && i < kNamedFrames; ++i)
        numbers += (i == 0 ? "" : ", ") + std::to_string(check.damaged[i] + 1);
      if (damaged > kNamedFrames) numbers += "…";
      notices.push_back(At(Problem(MediaCode::kVideoFramesDamaged,
                                   {.held = packets.size(), .frame = check.damaged.front() + 1, .count = damaged},
                                   numbers)));
      return flv;
    } catch (const CodecError& e) {
      const CodecFigures& f = e.figures();
      if (e.kind() == CodecFailure::kVideoFrameTooLarge)
        throw ProblemError(At(Problem(MediaCode::kVideoFrameTooLarge, {.size = f.size, .most = f.most, .frame = f.frame + 1})));
      if (e.kind() == CodecFailure::kVideoUndecodable)
        throw ProblemError(At(Problem(MediaCode::kVideoUndecodable, {.frame = f.frame + 1}, e.detail())));
      throw ProblemError(At(Problem(MediaCode::kVideoUndecodable, {.frame = 1}, e.detail())));
    }
  }
  // The damaged frames a notice names by number; it counts them all.
  static constexpr std::size_t kNamedFrames = 20;

  std::optional<std::size_t> KnownSize() const override {
    if (stream_->frames.empty()) return 0;
    return std::nullopt;
  }
  // The FLV (the frames behind their tag headers, and room for the file's
  // header and metadata), and decoding it once, for frames of the size the
  // stream states. (Frames come after the stream is listed, so this bounds
  // the making ahead of saving rather than the walk.)
  std::uint64_t MakingCost() const override {
    if (stream_->frames.empty()) return 0;
    std::uint64_t bytes = 4096;
    for (const ByteView frame : stream_->frames) bytes += frame.size() + 16;
    const VideoStreamFormat& format = stream_->format;
    return bytes + VideoDecodingMemory(format.codec, static_cast<std::uint32_t>(std::max(format.width, 0)),
                                       static_cast<std::uint32_t>(std::max(format.height, 0)));
  }
  // H.264 streams carry their decoder configuration in a packet of their own.
  VideoStreamFormat Format() const {
    VideoStreamFormat format = stream_->format;
    if (format.codec != VideoCodec::kH264) return format;
    for (const ByteView frame : stream_->frames) {
      const AvcPacket avc = ReadAvcPacket(frame);
      if (avc.type == 0) {
        format.extradata.assign(avc.data.begin(), avc.data.end());
        break;
      }
    }
    return format;
  }
  std::vector<MediaPacket> Packets() const {
    std::vector<MediaPacket> packets;
    for (const ByteView frame : stream_->frames) {
      if (stream_->format.codec == VideoCodec::kH264) {
        const AvcPacket avc = ReadAvcPacket(frame);
        if (avc.type == 1)
          packets.push_back({{avc.data}, static_cast<std::int64_t>(packets.size()), avc.key, avc.composition_ms});
        continue;
      }
      packets.push_back(
          {{frame}, static_cast<std::int64_t>(packets.size()), IsKeyFrame(stream_->format.codec, frame)});
    }
    return packets;
  }
  Problem At(Problem problem) const {
    return problem.AtTag(origin_.tag).AtOffset(origin_.offset).Of(origin_.character);
  }
  const void* BorrowedSource() const override { return owner_.get(); }
  std::size_t BorrowedSize() const override {
    std::size_t n = 0;
    for (const ByteView f : stream_->frames) n += f.size();
    return n;
  }
  std::size_t SourceSize() const override { return source_size_; }
  // Copies of the frames, so that the movie can go.
  void Detach() override {
    if (!owner_) return;
    auto copies = std::make_shared<std::vector<Bytes>>();
    for (ByteView& frame : stream_->frames) {
      copies->emplace_back(frame.begin(), frame.end());
      frame = copies->back();
    }
    owner_ = copies;
  }

 private:
  std::shared_ptr<VideoStream> stream_;
  std::shared_ptr<const void> owner_;
  std::size_t source_size_;
  std::uint64_t max_frame_pixels_;
  std::uint64_t max_total_pixels_;
  ItemOrigin origin_;
};

}  // namespace

void DefineVideoStreamHandler(TagContext& ctx, const Tag& tag) {
  const VideoStreamRecord record = ReadVideoStream(tag);
  const std::optional<VideoCodec> codec = CodecOf(record.codec);
  if (!codec)
    throw ProblemError(Problem(MediaCode::kVideoCodecUnknown, {.codec = record.codec_id})
                           .Of(record.id));
  auto stream = std::make_shared<VideoStream>();
  stream->format.codec = *codec;
  stream->format.width = record.width;
  stream->format.height = record.height;
  // The movie's frame rate, 8.8 fixed point; a movie that says 0 plays at 12.
  const int rate = ctx.header.frame_rate_8_8 != 0 ? ctx.header.frame_rate_8_8 : 12 * 256;
  stream->format.frame_rate_num = rate;
  stream->format.frame_rate_den = 256;
  ctx.state.video_streams[record.id] = stream;

  const ItemOrigin origin{tag.code, record.id, tag.offset};
  // The frames as the stream announces them: the item is listed before they come.
  ItemFacts facts;
  facts.width = record.width;
  facts.height = record.height;
  facts.codec = std::string(VideoCodecName(*record.codec));
  facts.frames = record.frames;
  facts.frame_rate = rate / 256.0;
  stream->line = ctx.open.catalogue.ItemCount();
  auto recipe = std::make_shared<FlvRecipe>(stream, ctx.movie_owner, ctx.movie.size(), ctx.limits, origin);
  ctx.Add(Item{std::to_string(record.id) + ".FLV", ItemKind::kVideo, ItemBytes::Deferred(std::move(recipe)), origin,
               std::move(facts)});
}

void VideoFrameHandler(TagContext& ctx, const Tag& tag) {
  const VideoFrameRecord frame = ReadVideoFrame(tag);
  // Frames come in order; a frame of no stream defined before it has no item to join.
  const auto stream = ctx.state.video_streams.find(frame.stream_id);
  if (stream == ctx.state.video_streams.end()) return;
  // The video plays in the timeline of its first frame.
  if (stream->second->frames.empty()) ctx.open.catalogue.SetTimeline(stream->second->line, ctx.sprite);
  stream->second->frames.push_back(frame.data);
}

}  // namespace quarrimo
