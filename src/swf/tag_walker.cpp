/*
 * Walks a movie's tags from a given offset and hands the bodies of known codes to their handlers
 * through a table indexed by tag code. The handlers share one TagContext, whose WalkState carries
 * data from one tag to the next. The walk ends at the End tag or where the data breaks off, and
 * both ways run EndOfMovie to flush what is pending. Damage and handler exceptions are collected
 * on the way and shown after the walk.
 */
#include "swf/tag_walker.h"

#include <algorithm>
#include <exception>
#include <string>

#include "extract/bitmap_handler.h"
#include "extract/catalogue.h"
#include "extract/jpeg_handlers.h"
#include "extract/sound_handlers.h"
#include "swf/front_end.h"
#include "swf/messages.h"
#include "swf/swf_file.h"

namespace quarrimo {
namespace {

void StreamHeadAndFlush(TagContext& ctx, const Tag& tag) { SoundStreamHeadHandler(ctx, tag); }
void EndTag(TagContext& ctx, const Tag&) { EndOfMovie(ctx); }

// Codes not set here stay nullptr, which the walk steps over. A code has ten bits, so 1024 entries
// cover each value without a range check.
constexpr std::array<TagHandler, 1024> MakeDispatchTable() {
  std::array<TagHandler, 1024> table{};
  table[0] = EndTag;
  table[6] = DefineBitsHandler;
  table[8] = JpegTablesHandler;
  table[14] = DefineSoundHandler;
  table[18] = StreamHeadAndFlush;
  table[19] = SoundStreamBlockHandler;
  table[20] = DefineBitsLosslessHandler;
  table[21] = DefineBitsJpeg2Handler;
  table[35] = DefineBitsJpeg3Handler;
  table[45] = StreamHeadAndFlush;
  return table;
}

constexpr std::array<TagHandler, 1024> kDispatch = MakeDispatchTable();

std::string Where(std::uint16_t code, std::uint64_t pos) {
  return "标签 " + std::to_string(code) + "，偏移 " + std::to_string(pos);
}

}  // namespace

std::optional<TagHeader> DecodeTagHeader(ByteView movie, std::uint64_t pos) {
  if (pos > movie.size() || movie.size() - pos < 2) return std::nullopt;
  const std::uint16_t word = LoadU16(movie, static_cast<std::size_t>(pos));
  TagHeader h;
  // The top ten bits are the code, the low six the length: 521 is 8 * 64 + 9, so code 8 with 9
  // bytes.
  h.code = static_cast<std::uint16_t>(word >> 6);
  h.length = word & 63u;
  h.body = pos + 2;
  // 63 marks the long form, whose real length is in the next four bytes.
  if (h.length == 63) {
    if (movie.size() - pos < 6) {
      if (h.code == 0) return h;  // the End tag needs no length
      return std::nullopt;
    }
    h.length = LoadU32(movie, static_cast<std::size_t>(pos + 2));
    h.body = pos + 6;
  }
  return h;
}

const std::array<TagHandler, 1024>& DispatchTable() { return kDispatch; }

int ProgressPosition(std::uint64_t pos, int maximum, std::uint32_t size, std::uint64_t fallback_size) {
  const std::uint64_t divisor = size != 0 ? size : std::max<std::uint64_t>(fallback_size, 1);
  const std::uint64_t max = static_cast<std::uint64_t>(std::max(maximum, 0));
  // With size 1000 and maximum 100, offset 500 gives 51; offset 1000 gives 101, which is capped to
  // 100.
  const std::uint64_t value = pos * max / divisor + 1;
  return static_cast<int>(std::min<std::uint64_t>(value, max));
}

void EndOfMovie(TagContext& ctx) {
  FlushPendingJpeg(ctx);
  FlushSoundStream(ctx, /*at_head=*/false);
}

bool SwfExtractor::WalkTags(std::uint32_t first) {
  WalkState state;
  state.Memory = MemoryBudget(memory_limit_);
  const ByteView movie(*FSwfData);
  TagContext ctx{movie, FSwfData, state, catalogue_, ui_};

  std::size_t skipped = 0;
  std::string first_error;
  std::string damage = inflate_damage_;
  // An exception costs only the step that threw it. Each one is counted, but only the first keeps
  // its text.
  auto guarded = [&](std::uint16_t code, std::uint64_t pos, auto&& step) {
    try {
      step();
    } catch (const std::exception& e) {
      if (skipped++ == 0) first_error = Where(code, pos) + "：" + e.what();
    }
  };

  int shown = -1;
  std::uint64_t pos = first;
  bool reached_end = false;
  while (true) {
    const int position = ProgressPosition(pos, ui_.ProgressMax(), FSwfSize, movie.size());
    if (position != shown) {
      ui_.SetProgress(position);
      shown = position;
    }
    const std::optional<TagHeader> h = DecodeTagHeader(movie, pos);
    if (!h) {
      if (damage.empty()) damage = "在偏移 " + std::to_string(pos) + " 处中断，没有结束标签";
      break;
    }
    if (h->code == 0) {
      guarded(0, pos, [&] { EndOfMovie(ctx); });
      reached_end = true;
      break;
    }
    // The clamp keeps the unsigned subtraction from wrapping. In a 100-byte movie a body at 90 may
    // have 10 bytes, not 11.
    if (h->length > movie.size() - std::min<std::uint64_t>(h->body, movie.size()) || h->body > movie.size()) {
      if (damage.empty())
        damage = Where(h->code, pos) + "：长度 " + std::to_string(h->length) + " 超出文件末尾";
      break;
    }
    if (const TagHandler handler = kDispatch[h->code]) {
      const Tag tag{h->code, static_cast<std::uint32_t>(h->body),
                    movie.subspan(static_cast<std::size_t>(h->body), static_cast<std::size_t>(h->length))};
      guarded(h->code, pos, [&] { handler(ctx, tag); });
    }
    // The next position comes from the header alone, so a handler that throws or reads less cannot
    // shift the walk.
    pos = h->body + h->length;
  }

  // A movie that breaks off is closed as its End tag would close it, so
  // nothing found so far is lost.
  if (!reached_end) guarded(0, pos, [&] { EndOfMovie(ctx); });

  // The items keep what they point into; the movie goes now unless they
  // take enough of it to be worth keeping.
  catalogue_.KeepSourceOnlyIfWorthIt(movie.size());
  // This drops one reference; ctx.movie_owner still holds the movie until the function returns.
  FSwfData.reset();
  ui_.SetProgress(0);
  if (!damage.empty()) ui_.ShowMessage(DamagedMovieMessage(damage));
  if (skipped > 0) ui_.ShowMessage(SkippedTagsMessage(skipped, first_error));
  return true;
}

}  // namespace quarrimo
