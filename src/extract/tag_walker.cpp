#include "extract/tag_walker.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "extract/bitmap_handler.h"
#include "extract/extractor.h"
#include "extract/jpeg_handlers.h"
#include "extract/sound_handlers.h"

namespace quarrimo {
namespace {

void EndTag(TagContext& ctx, const Tag&) { EndOfMovie(ctx); }

constexpr std::array<TagHandler, kTagCodeCount> MakeDispatchTable() {
  std::array<TagHandler, kTagCodeCount> table{};
  table[Code(TagCode::kEnd)] = EndTag;
  table[Code(TagCode::kDefineBits)] = DefineBitsHandler;
  table[Code(TagCode::kJpegTables)] = JpegTablesHandler;
  table[Code(TagCode::kDefineSound)] = DefineSoundHandler;
  table[Code(TagCode::kSoundStreamHead)] = SoundStreamHeadHandler;
  table[Code(TagCode::kSoundStreamBlock)] = SoundStreamBlockHandler;
  table[Code(TagCode::kDefineBitsLossless)] = DefineBitsLosslessHandler;
  table[Code(TagCode::kDefineBitsJpeg2)] = DefineBitsJpeg2Handler;
  table[Code(TagCode::kDefineBitsJpeg3)] = DefineBitsJpeg3Handler;
  table[Code(TagCode::kSoundStreamHead2)] = SoundStreamHeadHandler;
  return table;
}

constexpr std::array<TagHandler, kTagCodeCount> kDispatch = MakeDispatchTable();

bool IsDamage(const Problem& p) {
  return p.code == ProblemCode::kCompressedBodyDamaged || p.code == ProblemCode::kMovieBrokenOff ||
         p.code == ProblemCode::kTagPastEnd;
}

}  // namespace

const std::array<TagHandler, kTagCodeCount>& DispatchTable() { return kDispatch; }

int ProgressPosition(std::uint64_t pos, int maximum, std::uint32_t size, std::uint64_t fallback_size) {
  const std::uint64_t divisor = size != 0 ? size : std::max<std::uint64_t>(fallback_size, 1);
  const std::uint64_t max = static_cast<std::uint64_t>(std::max(maximum, 0));
  const std::uint64_t value = pos * max / divisor + 1;
  return static_cast<int>(std::min<std::uint64_t>(value, max));
}

void EndOfMovie(TagContext& ctx) {
  FlushPendingJpeg(ctx);
  FlushSoundStream(ctx, /*at_head=*/false);
}

bool SwfExtractor::WalkTags(std::uint32_t first) {
  WalkState state;
  state.Memory = MemoryBudget(limits_, share_);
  const ByteView movie(*FSwfData);
  TagContext ctx(movie, FSwfData, state, limits_, catalogue_, ui_);

  // A tag whose reading fails is skipped, with a problem saying where; the
  // walk goes on with the next one.
  const auto guarded = [&](const Tag& tag, TagHandler handler) {
    std::optional<Problem> failed;
    try {
      handler(ctx, tag);
    } catch (const ProblemError& e) {
      failed = e.problem();
    } catch (const std::exception& e) {
      failed = Problem{ProblemCode::kUnexpected, std::nullopt, std::nullopt, std::nullopt, {}, e.what()};
    }
    if (!failed) return;
    failed->tag = tag.code;
    failed->offset = tag.offset;
    problems_.push_back(std::move(*failed));
  };
  bool damaged = std::any_of(problems_.begin(), problems_.end(), IsDamage);
  const auto damage = [&](Problem p) {
    if (!damaged) problems_.push_back(std::move(p));
    damaged = true;
  };

  TagIterator tags(movie, first);
  int shown = -1;
  while (true) {
    const int position = ProgressPosition(tags.Position(), ui_.ProgressMax(), FSwfSize, movie.size());
    if (position != shown) {
      ui_.SetProgress(position);
      shown = position;
    }
    const TagStep step = tags.Next();
    if (step.kind == TagStep::Kind::kTag) {
      if (const TagHandler handler = kDispatch[step.tag.code]) guarded(step.tag, handler);
      continue;
    }
    if (step.kind == TagStep::Kind::kBrokenOff)
      damage(Problem{ProblemCode::kMovieBrokenOff, std::nullopt, step.tag.offset, std::nullopt, {}, {}});
    if (step.kind == TagStep::Kind::kPastEnd)
      damage(Problem{ProblemCode::kTagPastEnd, step.tag.code, step.tag.offset, std::nullopt, {step.length}, {}});
    // The End tag, or in its place the point where a damaged movie breaks
    // off: either way the movie is closed as its End tag would close it, so
    // nothing found so far is lost.
    guarded(Tag{0, step.tag.offset, {}}, kDispatch[Code(TagCode::kEnd)]);
    break;
  }

  // The items keep what they point into; the movie goes now unless they
  // take enough of it to be worth keeping.
  catalogue_.KeepSourceOnlyIfWorthIt(movie.size());
  FSwfData.reset();
  ui_.SetProgress(0);
  return true;
}

}  // namespace quarrimo
