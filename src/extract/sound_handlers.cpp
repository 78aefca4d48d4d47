// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/sound_handlers.h"

#include <string>
#include <utility>

#include "extract/playable_sound.h"

namespace quarrimo {
namespace {

// The default mode's extensions go by format: uncompressed and ADPCM are
// ".WAV", MP3 ".MP3". Any other format leaves the extension as the previous
// tag of its family set it, so a movie's later sounds of an odd format
// inherit that label.
void ChooseExtension(std::optional<SoundFormat> format, std::string& extension) {
  if (!format) return;
  switch (*format) {
    case SoundFormat::kPcm:
    case SoundFormat::kAdpcm:
      extension = ".WAV";
      break;
    case SoundFormat::kMp3:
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

ItemFacts SoundFacts(const SoundEncoding& encoding, std::optional<std::uint64_t> samples) {
  ItemFacts facts;
  facts.samples = samples;
  if (!encoding.format) return facts;  // the rate and channels of a format we do not know mean nothing
  facts.format = std::string(SoundFormatName(*encoding.format));
  facts.rate = encoding.rate;
  facts.channels = static_cast<std::uint8_t>(encoding.Channels());
  return facts;
}

// What the stream's latest head tells of it; the samples are those its head
// states for each block, as many times as the stream has blocks.
ItemFacts StreamFacts(const StreamState& stream) {
  if (!stream.stream_head) return {};
  const SoundStreamHeadRecord& head = *stream.stream_head;
  std::optional<std::uint64_t> samples;
  if (head.samples_per_block) samples = std::uint64_t{*head.samples_per_block} * stream.stream_blocks.size();
  return SoundFacts(head.encoding, samples);
}

void StartStream(const Tag& tag, StreamState& stream) {
  stream.stream_blocks.clear();
  stream.stream_origin = {tag.code, 0, tag.offset};
  const SoundStreamHeadRecord head = ReadSoundStreamHead(tag);
  ChooseExtension(head.encoding.format, stream.stream_extension);
  stream.stream_head = head;
}

// The block stays where it is in the movie; the stream's item is its blocks in order.
void AddBlock(const Tag& tag, StreamState& stream, ByteView data) {
  if (data.empty()) return;
  if (stream.stream_blocks.empty() && stream.stream_origin.tag == 0) stream.stream_origin = {tag.code, 0, tag.offset};
  stream.stream_blocks.push_back(data);
}

// The system has always read every block as MP3 lays one out, whatever the
// stream's format, and kept what follows the counts; a block with nothing
// after them adds nothing.
void StoredBlock(const Tag& tag, StreamState& stream) {
  if (tag.body.size() <= kMp3BlockCountsBytes) return;
  AddBlock(tag, stream, ReadSoundStreamBlock(tag, SoundFormat::kMp3).data);
}

// Full mode keeps every block as its stream's format lays it out; a block of
// no stream head is kept as the default mode keeps it.
void PlayableBlock(const Tag& tag, StreamState& stream) {
  if (!stream.stream_head) {
    StoredBlock(tag, stream);
    return;
  }
  AddBlock(tag, stream, ReadSoundStreamBlock(tag, stream.stream_head->encoding.format).data);
}

// The stream's item, its blocks where they lie (a long stream can run to
// hundreds of megabytes), or in full mode its playable form. The list is
// left empty, as the head that called us or the timeline's end would leave
// it. `sprite` names the movie clip whose timeline it plays in.
using AddStream = void (*)(TagContext& ctx, StreamState& stream, const std::string& name,
                           std::optional<std::uint16_t> sprite);

ItemOrigin TakeOrigin(StreamState& stream, std::optional<std::uint16_t> sprite) {
  ItemOrigin origin = std::exchange(stream.stream_origin, {});
  if (sprite) origin.character = *sprite;
  return origin;
}

void AddStoredStream(TagContext& ctx, StreamState& stream, const std::string& name,
                     std::optional<std::uint16_t> sprite) {
  ItemFacts facts = StreamFacts(stream);
  facts.timeline = sprite.value_or(0);
  const ItemOrigin origin = TakeOrigin(stream, sprite);
  ctx.Add(Item{name + stream.stream_extension, KindOf(stream.stream_extension),
               ctx.MoviePieces(std::exchange(stream.stream_blocks, {})), origin, std::move(facts)});
}

void AddPlayableStream(TagContext& ctx, StreamState& stream, const std::string& name,
                       std::optional<std::uint16_t> sprite) {
  if (!stream.stream_head) {
    AddStoredStream(ctx, stream, name, sprite);
    return;
  }
  ItemFacts facts = StreamFacts(stream);
  facts.timeline = sprite.value_or(0);
  const ItemOrigin origin = TakeOrigin(stream, sprite);
  std::vector<ByteView> blocks = std::exchange(stream.stream_blocks, {});
  const SoundEncoding& encoding = stream.stream_head->encoding;
  const ItemKind kind = PlayableKind(encoding.format);
  std::vector<std::vector<ByteView>> packets;
  for (const ByteView block : blocks) packets.push_back({block});
  ItemBytes bytes = kind == ItemKind::kNone ? ctx.MoviePieces(std::move(blocks))
                                            : PlayableSound(encoding, ctx.movie_owner, ctx.movie, std::move(packets),
                                                            std::nullopt, ctx.limits, origin);
  ctx.Add(Item{name + PlayableExtension(encoding.format), kind, std::move(bytes), origin, std::move(facts)});
}

// The movie's own stream, named by its number.
void CloseMovieStream(TagContext& ctx, bool at_head, AddStream add) {
  WalkState& state = ctx.state;
  if (state.stream_blocks.empty()) return;
  add(ctx, state, std::to_string(state.streams_closed), std::nullopt);
  if (at_head) ++state.streams_closed;
}

}  // namespace

void DefineSoundHandler(TagContext& ctx, const Tag& tag) {
  const SoundRecord sound = ReadSound(tag);
  ChooseExtension(sound.encoding.format, ctx.state.sound_extension);
  const std::string& extension = ctx.state.sound_extension;
  ctx.Add(Item{std::to_string(sound.id) + extension, KindOf(extension), ctx.MoviePieces({sound.stored}),
               {tag.code, sound.id, tag.offset}, SoundFacts(sound.encoding, sound.samples)});
}

void SoundStreamHeadHandler(TagContext& ctx, const Tag& tag) {
  FlushSoundStream(ctx, /*at_head=*/true);
  StartStream(tag, ctx.state);
}

void SoundStreamBlockHandler(TagContext& ctx, const Tag& tag) { StoredBlock(tag, ctx.state); }

void FlushSoundStream(TagContext& ctx, bool at_head) { CloseMovieStream(ctx, at_head, AddStoredStream); }

void PlayableSoundHandler(TagContext& ctx, const Tag& tag) {
  const SoundRecord sound = ReadSound(tag);
  const SoundEncoding& encoding = sound.encoding;
  const ItemOrigin origin{tag.code, sound.id, tag.offset};
  // A sound that holds fewer samples than it states is kept as it is, with a
  // notice; one that must be decoded and holds none at all cannot be made,
  // which making it reports instead.
  if (const auto held = FramesHeld(encoding, sound.data);
      held && *held < sound.samples && (*held > 0 || !NeedsDecoding(encoding.format)))
    ctx.Report(Problem(MediaCode::kSoundShort, {.stated = sound.samples, .held = *held})
                   .AtTag(tag.code)
                   .AtOffset(tag.offset)
                   .Of(sound.id));
  const ItemKind kind = PlayableKind(encoding.format);
  ItemBytes bytes = kind == ItemKind::kNone ? ctx.MoviePieces({sound.stored})
                                            : PlayableSound(encoding, ctx.movie_owner, ctx.movie, {{sound.data}},
                                                            sound.samples, ctx.limits, origin);
  ctx.Add(Item{std::to_string(sound.id) + PlayableExtension(encoding.format), kind, std::move(bytes), origin,
               SoundFacts(encoding, sound.samples)});
}

void PlayableStreamHeadHandler(TagContext& ctx, const Tag& tag) {
  FlushPlayableStream(ctx, /*at_head=*/true);
  StartStream(tag, ctx.state);
}

void PlayableStreamBlockHandler(TagContext& ctx, const Tag& tag) { PlayableBlock(tag, ctx.state); }

void FlushPlayableStream(TagContext& ctx, bool at_head) { CloseMovieStream(ctx, at_head, AddPlayableStream); }

void SpriteStreamTag(TagContext& ctx, const Tag& tag, StreamState& stream, std::uint16_t sprite) {
  if (tag.code == Code(TagCode::kSoundStreamBlock)) {
    PlayableBlock(tag, stream);
    return;
  }
  FlushSpriteStream(ctx, stream, sprite, /*at_head=*/true);
  StartStream(tag, stream);
}

void FlushSpriteStream(TagContext& ctx, StreamState& stream, std::uint16_t sprite, bool at_head) {
  if (stream.stream_blocks.empty()) return;
  AddPlayableStream(ctx, stream, std::to_string(sprite) + "s" + std::to_string(stream.streams_closed), sprite);
  if (at_head) ++stream.streams_closed;
}

}  // namespace quarrimo
