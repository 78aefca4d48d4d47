#include "extract/sound_handlers.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "extract/catalogue.h"
#include "platform/memory_stream.h"
#include "swf/front_end.h"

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

// The extension without its dot: "WAV", "MP3" or empty.
std::string KindOf(const std::string& extension) {
  return extension.empty() ? std::string() : extension.substr(1, 3);
}

// One sound item: the line first, then the entry, then the stream in its
// slot. The caller advances the counters last.
void AddSoundItem(TagContext& ctx, const std::string& line, const std::string& extension,
                  std::unique_ptr<MemoryStream> stream) {
  Catalogue& catalogue = ctx.catalogue;
  ctx.ui.AppendLine(line);
  catalogue.SetEntry(catalogue.SoundCounter, KindOf(extension));
  catalogue.StoreSound(std::move(stream));
}

}  // namespace

void DefineSoundHandler(TagContext& ctx, const Tag& tag) {
  if (tag.body.size() < kDefineSoundFixedBytes)
    throw std::runtime_error("声音定义只有 " + std::to_string(tag.body.size()) + " 字节，至少需要 " +
                             std::to_string(kDefineSoundFixedBytes) + " 字节");
  ByteReader body(tag.body);
  const std::uint16_t id = body.u16le();
  const ByteView kept = body.rest();  // format byte, sample count, data
  ChooseExtension(kept[0], ctx.state.SoundExt);

  const std::string& extension = ctx.state.SoundExt;
  AddSoundItem(ctx, std::to_string(id) + extension, extension,
               std::make_unique<MemoryStream>(ItemBytes(ctx.movie_owner, ctx.movie, {kept})));
  ctx.catalogue.AdvanceSound();
}

void SoundStreamHeadHandler(TagContext& ctx, const Tag& tag) {
  FlushSoundStream(ctx, /*at_head=*/true);
  ctx.state.StreamBytes.clear();

  // Whether the head carries the MP3 latency field (6 bytes) or not (4), the
  // walk goes on at the body's end; only the stream format byte matters here.
  ByteReader body(tag.body);
  body.skip(1);  // playback format
  ChooseExtension(body.u8(), ctx.state.StreamExt);
}

void SoundStreamBlockHandler(TagContext& ctx, const Tag& tag) {
  if (tag.body.size() <= kBlockSkippedBytes) return;  // no payload
  // The block stays where it is in the movie; the stream's item is its blocks in order.
  ctx.state.StreamBytes.push_back(tag.body.subspan(kBlockSkippedBytes));
}

void FlushSoundStream(TagContext& ctx, bool at_head) {
  WalkState& state = ctx.state;
  if (state.StreamBytes.empty()) return;

  // A long movie's stream can run to hundreds of megabytes: the item is the
  // blocks where they lie, not a copy. The list is left empty, as the head
  // that called us or the walk's end would leave it anyway.
  auto stream =
      std::make_unique<MemoryStream>(ItemBytes(ctx.movie_owner, ctx.movie, std::exchange(state.StreamBytes, {})));
  AddSoundItem(ctx, std::to_string(state.StreamNumber) + state.StreamExt, state.StreamExt, std::move(stream));
  if (at_head) ++state.StreamNumber;
  ctx.catalogue.AdvanceSound();
}

}  // namespace quarrimo
