#include "extract/sound_handlers.h"

#include <string>
#include <utility>

#include "extract/playable_sound.h"
#include "swf/byte_reader.h"

namespace quarrimo {
namespace {

// A DefineSound body: id (2), format byte (1), sample count (4), data.
constexpr std::size_t kDefineSoundFixedBytes = 7;
// A stream block opens with 4 bytes that are never kept: for MP3 the block's
// sample count and seek field, for the other formats they go all the same.
constexpr std::size_t kBlockSkippedBytes = 4;

// Bits 7-4 of a format byte. Only uncompressed/ADPCM and MP3 are recognised;
// any other code leaves the extension as the previous tag of its family set
// it, so a movie's later sounds of an odd format inherit that label.
void ChooseExtension(std::uint8_t format_byte, std::string& extension) {
  switch (format_byte >> 4) {
    case 0:
    case 1:
      extension = ".WAV";
      break;
    case 2:
      extension = ".MP3";
      break;
    default:
      break;
  }
}

ItemKind KindOf(const std::string& extension) {
  if (extension == ".WAV") return ItemKind::kWav;
  if (extension == ".MP3") return ItemKind::kMp3;
  return ItemKind::kNone;
}

// An MP3 event sound's data begins with a 2-byte seek field before its frames.
constexpr std::size_t kMp3SeekBytes = 2;

// Full mode: the sound as a file a player opens.
void AddPlayableSound(TagContext& ctx, const Tag& tag, std::uint16_t id, ByteView kept) {
  const SoundFormat format = SoundFormat::FromByte(kept[0]);
  const std::uint32_t stated = LoadLe32(kept.data() + 1);
  ByteView data = kept.subspan(5);
  if (format.IsMp3()) data = data.subspan(std::min(kMp3SeekBytes, data.size()));
  const ItemOrigin origin{tag.code, id, tag.offset};
  // A sound that holds fewer samples than it states is kept as it is, with a
  // notice; one that must be decoded and holds none at all cannot be made,
  // which making it reports instead.
  if (const auto held = FramesHeld(format, data); held && *held < stated && (*held > 0 || !format.NeedsDecoding()))
    ctx.Report(Problem(ProblemCode::kSoundShort, {stated, *held}).AtTag(tag.code).AtOffset(tag.offset).Of(id));
  ItemBytes bytes = format.Kind() == ItemKind::kNone
                        ? ctx.MoviePieces({kept})
                        : PlayableSound(format, ctx.movie_owner, ctx.movie, {{data}}, stated, ctx.limits, origin);
  ctx.Add(Item{std::to_string(id) + format.Extension(), format.Kind(), std::move(bytes), origin});
}

void StreamHead(const Tag& tag, StreamState& stream) {
  stream.StreamBytes.clear();
  stream.StreamOrigin = {tag.code, 0, tag.offset};
  // Whether the head carries the MP3 latency field (6 bytes) or not (4), the
  // walk goes on at the body's end; only the stream format byte matters here.
  ByteReader body(tag.body);
  body.skip(1);  // playback format
  const std::uint8_t format = body.u8();
  ChooseExtension(format, stream.StreamExt);
  stream.StreamFormat = format;
}

void StreamBlock(TagContext& ctx, const Tag& tag, StreamState& stream) {
  // By default the first 4 bytes of every block are dropped: for MP3 they
  // are the block's sample count and seek field. Full mode keeps the whole
  // block of the other formats, which is all sound.
  const bool whole = ctx.AllMedia() && stream.StreamFormat && !SoundFormat::FromByte(*stream.StreamFormat).IsMp3();
  const std::size_t skipped = whole ? 0 : kBlockSkippedBytes;
  if (tag.body.size() <= skipped) return;  // no payload
  if (stream.StreamBytes.empty() && stream.StreamOrigin.tag == 0) stream.StreamOrigin = {tag.code, 0, tag.offset};
  // The block stays where it is in the movie; the stream's item is its blocks in order.
  stream.StreamBytes.push_back(tag.body.subspan(skipped));
}

// The stream's item: its blocks where they lie (a long stream can run to
// hundreds of megabytes), or in full mode its playable form. The list is left
// empty, as the head that called us or the timeline's end would leave it.
void FlushStream(TagContext& ctx, StreamState& stream, const std::string& name, std::optional<std::uint16_t> sprite) {
  std::vector<ByteView> blocks = std::exchange(stream.StreamBytes, {});
  ItemOrigin origin = std::exchange(stream.StreamOrigin, {});
  if (sprite) origin.character = *sprite;
  if (!ctx.AllMedia() || !stream.StreamFormat) {
    ctx.Add(Item{name + stream.StreamExt, KindOf(stream.StreamExt), ctx.MoviePieces(std::move(blocks)), origin});
    return;
  }
  const SoundFormat format = SoundFormat::FromByte(*stream.StreamFormat);
  std::vector<std::vector<ByteView>> packets;
  for (const ByteView block : blocks) packets.push_back({block});
  ItemBytes bytes = format.Kind() == ItemKind::kNone
                        ? ctx.MoviePieces(std::move(blocks))
                        : PlayableSound(format, ctx.movie_owner, ctx.movie, std::move(packets), std::nullopt,
                                        ctx.limits, origin);
  ctx.Add(Item{name + format.Extension(), format.Kind(), std::move(bytes), origin});
}

}  // namespace

void DefineSoundHandler(TagContext& ctx, const Tag& tag) {
  if (tag.body.size() < kDefineSoundFixedBytes) {
    ProblemError error(ProblemCode::kSoundTooShort, {tag.body.size(), kDefineSoundFixedBytes});
    if (tag.body.size() >= 2) error.problem().character = ByteReader(tag.body).u16le();  // names the lost sound
    throw error;
  }
  ByteReader body(tag.body);
  const std::uint16_t id = body.u16le();
  const ByteView kept = body.rest();  // format byte, sample count, data
  ChooseExtension(kept[0], ctx.state.SoundExt);
  if (ctx.AllMedia()) {
    AddPlayableSound(ctx, tag, id, kept);
    return;
  }
  const std::string& extension = ctx.state.SoundExt;
  ctx.Add(Item{std::to_string(id) + extension, KindOf(extension), ctx.MoviePieces({kept}), {tag.code, id, tag.offset}});
}

void SoundStreamHeadHandler(TagContext& ctx, const Tag& tag) {
  FlushSoundStream(ctx, /*at_head=*/true);
  StreamHead(tag, ctx.state);
}

void SoundStreamBlockHandler(TagContext& ctx, const Tag& tag) { StreamBlock(ctx, tag, ctx.state); }

void FlushSoundStream(TagContext& ctx, bool at_head) {
  WalkState& state = ctx.state;
  if (state.StreamBytes.empty()) return;
  FlushStream(ctx, state, std::to_string(state.StreamNumber), std::nullopt);
  if (at_head) ++state.StreamNumber;
}

void SpriteStreamTag(TagContext& ctx, const Tag& tag, StreamState& stream, std::uint16_t sprite) {
  if (tag.code == Code(TagCode::kSoundStreamBlock)) {
    StreamBlock(ctx, tag, stream);
    return;
  }
  FlushSpriteStream(ctx, stream, sprite, /*at_head=*/true);
  StreamHead(tag, stream);
}

void FlushSpriteStream(TagContext& ctx, StreamState& stream, std::uint16_t sprite, bool at_head) {
  if (stream.StreamBytes.empty()) return;
  FlushStream(ctx, stream, std::to_string(sprite) + "s" + std::to_string(stream.StreamNumber), sprite);
  if (at_head) ++stream.StreamNumber;
}

}  // namespace quarrimo
