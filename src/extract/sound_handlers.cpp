#include "extract/sound_handlers.h"

#include <string>
#include <utility>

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

  const std::string& extension = ctx.state.SoundExt;
  ctx.Add(Item{std::to_string(id) + extension, KindOf(extension), ctx.MoviePieces({kept}), {tag.code, id, tag.offset}});
}

void SoundStreamHeadHandler(TagContext& ctx, const Tag& tag) {
  FlushSoundStream(ctx, /*at_head=*/true);
  ctx.state.StreamBytes.clear();
  ctx.state.StreamOrigin = {tag.code, 0, tag.offset};

  // Whether the head carries the MP3 latency field (6 bytes) or not (4), the
  // walk goes on at the body's end; only the stream format byte matters here.
  ByteReader body(tag.body);
  body.skip(1);  // playback format
  ChooseExtension(body.u8(), ctx.state.StreamExt);
}

void SoundStreamBlockHandler(TagContext& ctx, const Tag& tag) {
  if (tag.body.size() <= kBlockSkippedBytes) return;  // no payload
  WalkState& state = ctx.state;
  if (state.StreamBytes.empty() && state.StreamOrigin.tag == 0) state.StreamOrigin = {tag.code, 0, tag.offset};
  // The block stays where it is in the movie; the stream's item is its blocks in order.
  state.StreamBytes.push_back(tag.body.subspan(kBlockSkippedBytes));
}

void FlushSoundStream(TagContext& ctx, bool at_head) {
  WalkState& state = ctx.state;
  if (state.StreamBytes.empty()) return;

  // A long movie's stream can run to hundreds of megabytes: the item is the
  // blocks where they lie, not a copy. The list is left empty, as the head
  // that called us or the walk's end would leave it anyway.
  ItemBytes bytes = ctx.MoviePieces(std::exchange(state.StreamBytes, {}));
  const ItemOrigin origin = std::exchange(state.StreamOrigin, {});
  ctx.Add(Item{std::to_string(state.StreamNumber) + state.StreamExt, KindOf(state.StreamExt), std::move(bytes),
               origin});
  if (at_head) ++state.StreamNumber;
}

}  // namespace quarrimo
