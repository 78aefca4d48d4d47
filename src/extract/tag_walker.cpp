// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/tag_walker.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "extract/binary_handler.h"
#include "extract/bitmap_handler.h"
#include "extract/frame_items.h"
#include "extract/jpeg_handlers.h"
#include "extract/sound_handlers.h"
#include "extract/scene_handlers.h"
#include "extract/vector_handlers.h"
#include "extract/video_handlers.h"
#include "platform/cancellation.h"
#include "platform/processor_time.h"

namespace quarrimo {
namespace {

using Table = std::array<TagHandler, kTagCodeCount>;

// What the End tag does, and what a movie that breaks off does in its place:
// a DefineBits still waiting for tables and the open sound stream become items.
void EndTag(TagContext& ctx, const Tag&) {
  FlushPendingJpeg(ctx);
  FlushSoundStream(ctx, /*at_head=*/false);
}

void EndTagAllMedia(TagContext& ctx, const Tag&) {
  FlushPendingJpeg(ctx);
  FlushPlayableStream(ctx, /*at_head=*/false);
  // Last: the frames come after every other item of the movie.
  AddFrameItems(ctx);
}

constexpr Table MakeDefaultTable() {
  Table table{};
  table[Code(TagCode::kEnd)] = EndTag;
  table[Code(TagCode::kDefineBits)] = DefineBitsHandler;
  table[Code(TagCode::kJpegTables)] = JpegTablesHandler;
  table[Code(TagCode::kDefineSound)] = DefineSoundHandler;
  table[Code(TagCode::kSoundStreamHead)] = SoundStreamHeadHandler;
  table[Code(TagCode::kSoundStreamBlock)] = SoundStreamBlockHandler;
  table[Code(TagCode::kDefineBitsLossless)] = DefineBitsLosslessHandler;
  table[Code(TagCode::kDefineBitsJpeg2)] = DefineBitsJpegHandler;
  table[Code(TagCode::kDefineBitsJpeg3)] = DefineBitsJpegHandler;
  table[Code(TagCode::kSoundStreamHead2)] = SoundStreamHeadHandler;
  return table;
}

// Full mode: everything the default lists, sounds as files a player opens,
// and every other medium.
constexpr Table MakeAllMediaTable() {
  Table table = MakeDefaultTable();
  table[Code(TagCode::kEnd)] = EndTagAllMedia;
  table[Code(TagCode::kDefineSound)] = PlayableSoundHandler;
  table[Code(TagCode::kSoundStreamHead)] = PlayableStreamHeadHandler;
  table[Code(TagCode::kSoundStreamHead2)] = PlayableStreamHeadHandler;
  table[Code(TagCode::kSoundStreamBlock)] = PlayableStreamBlockHandler;
  table[Code(TagCode::kDefineBitsJpeg3)] = DefineBitsJpegWithAlphaHandler;
  table[Code(TagCode::kDefineBitsJpeg4)] = DefineBitsJpegWithAlphaHandler;
  table[Code(TagCode::kDefineBitsLossless2)] = DefineBitsLossless2Handler;
  table[Code(TagCode::kDefineBinaryData)] = DefineBinaryDataHandler;
  table[Code(TagCode::kDefineSprite)] = DefineSpriteHandler;
  table[Code(TagCode::kDefineVideoStream)] = DefineVideoStreamHandler;
  table[Code(TagCode::kVideoFrame)] = VideoFrameHandler;
  for (const TagCode shape : {TagCode::kDefineShape, TagCode::kDefineShape2, TagCode::kDefineShape3,
                              TagCode::kDefineShape4})
    table[Code(shape)] = DefineShapeHandler;
  table[Code(TagCode::kDefineMorphShape)] = DefineMorphShapeHandler;
  table[Code(TagCode::kDefineMorphShape2)] = DefineMorphShapeHandler;
  table[Code(TagCode::kDefineFont)] = DefineFontHandler;
  table[Code(TagCode::kDefineFont2)] = DefineFontHandler;
  table[Code(TagCode::kDefineFont3)] = DefineFontHandler;
  table[Code(TagCode::kDefineFont4)] = DefineFont4Handler;
  table[Code(TagCode::kDefineText)] = DefineTextHandler;
  table[Code(TagCode::kDefineText2)] = DefineTextHandler;
  table[Code(TagCode::kDefineEditText)] = DefineEditTextHandler;
  table[Code(TagCode::kDefineButton)] = DefineButtonHandler;
  table[Code(TagCode::kDefineButton2)] = DefineButtonHandler;
  return table;
}

constexpr Table kDefaultTable = MakeDefaultTable();
constexpr Table kAllMediaTable = MakeAllMediaTable();

bool IsDamage(const Problem& p) {
  return p.movie.empty() && (p.code == ReadCode::kCompressedBodyDamaged || p.code == ReadCode::kMovieBrokenOff ||
                             p.code == ReadCode::kTagPastEnd);
}

// A sprite's own timeline: its sound stream is its own, not the movie's.
bool IsTimelineTag(std::uint16_t code) {
  return code == Code(TagCode::kSoundStreamHead) || code == Code(TagCode::kSoundStreamHead2) ||
         code == Code(TagCode::kSoundStreamBlock);
}

// Full mode notes every vector character in the movie's dictionary before
// its handler sees it, the definitions inside sprites too.
void NoteCharacter(TagContext& ctx, const Tag& tag) {
  if (ctx.open.mode == ExtractMode::kAllMedia && MovieCharacters::Notes(tag.code)) ctx.state.characters->Note(ctx, tag);
}

// A vector tag of a family the user did not ask for is noted and no more:
// what other items draw with it is in the dictionary. (Image tags are
// always handled, since their handlers note the bitmaps that fills draw.)
TagHandler Wanted(const TagContext& ctx, std::uint16_t code, TagHandler handler) {
  if (handler == nullptr) return nullptr;
  const std::optional<ItemFamily> family = FamilyOfTag(code);
  if (!family || ctx.open.families.test(static_cast<std::size_t>(*family))) return handler;
  const bool vector = *family == ItemFamily::kShapes || *family == ItemFamily::kFonts ||
                      *family == ItemFamily::kTexts || *family == ItemFamily::kButtons;
  return vector ? nullptr : handler;
}

}  // namespace

const std::array<TagHandler, kTagCodeCount>& DispatchTable(ExtractMode mode) {
  return mode == ExtractMode::kAllMedia ? kAllMediaTable : kDefaultTable;
}

void WalkMovieTags(TagContext& ctx, std::uint64_t first, const WalkProgress& progress) {
  const Table& table = DispatchTable(ctx.open.mode);
  std::vector<Problem>& problems = ctx.open.problems;
  bool damaged = progress.front_end != nullptr && std::any_of(problems.begin(), problems.end(), IsDamage);
  const auto damage = [&](Problem p) {
    if (!damaged) ctx.Report(std::move(p));
    damaged = true;
  };

  TagIterator tags(ctx.movie, first);
  int shown = -1;
  while (true) {
    if (progress.front_end != nullptr) {
      const int position =
          ProgressPosition(tags.Position(), progress.front_end->ProgressMax(), progress.file_length, ctx.movie.size());
      if (position != shown) {
        progress.front_end->SetProgress(position);
        shown = position;
      }
    }
    const TagStep step = tags.Next();
    if (step.kind == TagStep::Kind::kTag) {
      NoteCharacter(ctx, step.tag);
      NoteFrameTag(ctx, step.tag);
      if (const TagHandler handler = Wanted(ctx, step.tag.code, table[step.tag.code]))
        RunHandler(ctx, step.tag, handler);
      // A limit of the whole movie: what was listed stays, nothing is added.
      if (ctx.open.stopped) return;
      continue;
    }
    if (step.kind == TagStep::Kind::kBrokenOff)
      damage(Problem(ReadCode::kMovieBrokenOff).AtOffset(step.tag.offset));
    if (step.kind == TagStep::Kind::kPastEnd)
      damage(Problem(ReadCode::kTagPastEnd, {.length = step.length}).AtTag(step.tag.code).AtOffset(step.tag.offset));
    // The End tag, or in its place the point where a damaged movie breaks
    // off: either way the movie is closed as its End tag would close it, so
    // nothing found so far is lost.
    RunHandler(ctx, Tag{0, step.tag.offset, {}}, table[Code(TagCode::kEnd)]);
    break;
  }
}

int ProgressPosition(std::uint64_t pos, int maximum, std::uint32_t size, std::uint64_t fallback_size) {
  const std::uint64_t divisor = size != 0 ? size : std::max<std::uint64_t>(fallback_size, 1);
  const std::uint64_t max = static_cast<std::uint64_t>(std::max(maximum, 0));
  const std::uint64_t value = pos * max / divisor + 1;
  return static_cast<int>(std::min<std::uint64_t>(value, max));
}

void TagContext::Add(Item item) {
  // An item of a family the user did not ask for is not listed at all.
  if (!open.families.test(static_cast<std::size_t>(FamilyOf(item)))) return;
  if (open.stopped) throw ProblemError(LimitCode::kMemoryBudgetSpent);
  if (open.items >= limits.items_per_movie)
    Stop(Problem(LimitCode::kTooManyItems, {.most = limits.items_per_movie}));
  // An item made when it is first asked for (a PNG, a decoded sound) must be
  // one that can be made within the budget: what making it takes is checked
  // now, and held only while it is made. Such an item that could never be
  // made is refused here, the walk going on.
  if (item.bytes.Deferred()) open.memory.Require(0, item.bytes.MakingCost(), item.origin.character);
  // Every item costs its bookkeeping, whatever its bytes.
  try {
    open.memory.Require(limits.item_bookkeeping, 0, item.origin.character);
  } catch (const ProblemError&) {
    Stop(Problem(LimitCode::kMemoryBudgetSpent,
                 {.needed = limits.item_bookkeeping, .most = open.memory.Limit().value_or(0)}));
  }
  ++open.items;
  if (!line_prefix.empty()) item.line = line_prefix + item.line;
  open.ui.ItemAdded(open.catalogue.Add(std::move(item)));
}

void TagContext::Report(Problem problem) {
  // Nor are the problems of what it would have been made from.
  if (problem.tag)
    if (const std::optional<ItemFamily> family = FamilyOfTag(*problem.tag))
      if (!open.families.test(static_cast<std::size_t>(*family))) return;
  if (problem.movie.empty()) problem.movie = line_prefix;
  open.Record(std::move(problem));
}

void TagContext::Stop(Problem problem) {
  open.Halt(problem);
  throw ProblemError(std::move(problem));
}

void OpenContext::Record(Problem problem) {
  // Once the movie is stopped, its stop is the last word.
  if (stopped) return;
  if (tally.Total() >= limits.problems_per_movie)
    return Halt(Problem(LimitCode::kTooManyProblems, {.most = limits.problems_per_movie}));
  if (!tally.Count(problem.code)) return;
  // Only a problem kept costs its bookkeeping: the others are a count.
  try {
    memory.Require(limits.problem_bookkeeping, 0, 0);
  } catch (const ProblemError&) {
    return Halt(Problem(LimitCode::kMemoryBudgetSpent,
                        {.needed = limits.problem_bookkeeping, .most = memory.Limit().value_or(0)}));
  }
  problems.push_back(std::move(problem));
}

void OpenContext::Halt(Problem problem) {
  stopped = true;
  problems.push_back(std::move(problem));
}

void OpenContext::AddFolds() {
  for (Problem& fold : tally.Folds()) problems.push_back(std::move(fold));
}

void RunHandler(TagContext& ctx, const Tag& tag, const std::function<void(TagContext&, const Tag&)>& handler) {
  std::optional<Problem> failed;
  try {
    // Each tag's item is checked within its own processor time; a sprite's
    // or an embedded movie's tags each within theirs.
    // A cancellation is looked for before every tag, and inside the long
    // loops of its work.
    CheckCancelled();
    const ProcessorTimeLimit limit(ctx.limits.item_check_ms);
    handler(ctx, tag);
  } catch (const ProblemError& e) {
    failed = e.problem();
  } catch (const ProcessorTimeExceeded& e) {
    failed = Problem(LimitCode::kItemTooSlow, {.most = e.most_ms()});
  } catch (const WorkCancelled&) {
    // The whole open ends here, as at a limit of the movie.
    if (!ctx.open.stopped) ctx.open.Halt(Problem(LimitCode::kCancelled));
    return;
  } catch (const std::exception& e) {
    failed = Problem(SystemCode::kUnexpected, {}, e.what());
  }
  // Once the movie is stopped, what failed is the stop itself (reported).
  if (!failed || ctx.open.stopped) return;
  if (!failed->tag) failed->tag = tag.code;
  if (!failed->offset) failed->offset = tag.offset;
  ctx.Report(std::move(*failed));
}

void DefineSpriteHandler(TagContext& ctx, const Tag& tag) {
  if (ctx.sprite_depth >= ctx.limits.sprite_depth)
    throw ProblemError(LimitCode::kNestedTooDeep, {.depth = static_cast<std::uint64_t>(ctx.limits.sprite_depth)});
  const SpriteRecord sprite = ReadSprite(tag);
  const Table& table = DispatchTable(ctx.open.mode);
  TagIterator tags(sprite.tags, 0, ctx.OffsetOf(sprite.tags));
  StreamState stream;  // the sprite's own sound stream
  ++ctx.sprite_depth;
  const std::uint16_t outer_sprite = std::exchange(ctx.sprite, sprite.id);
  while (true) {
    const TagStep step = tags.Next();
    if (step.kind == TagStep::Kind::kEnd) break;
    // Players take a sprite whose last tag ends right at its end as whole,
    // End tag or not.
    if (step.kind == TagStep::Kind::kBrokenOff && tags.AtStreamEnd()) break;
    if (step.kind != TagStep::Kind::kTag) {
      ctx.Report(Problem(ReadCode::kSpriteBrokenOff).AtTag(tag.code).AtOffset(step.tag.offset));
      break;
    }
    NoteCharacter(ctx, step.tag);
    if (IsTimelineTag(step.tag.code))
      RunHandler(ctx, step.tag, [&](TagContext& c, const Tag& t) { SpriteStreamTag(c, t, stream, sprite.id); });
    else if (const TagHandler handler = Wanted(ctx, step.tag.code, table[step.tag.code]))
      RunHandler(ctx, step.tag, handler);
    if (ctx.open.stopped) break;
  }
  --ctx.sprite_depth;
  ctx.sprite = outer_sprite;
  RunHandler(ctx, tag, [&](TagContext& c, const Tag&) { FlushSpriteStream(c, stream, sprite.id, /*at_head=*/false); });
}

}  // namespace quarrimo
