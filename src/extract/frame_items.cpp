// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/frame_items.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codec/png_writer.h"
#include "extract/characters.h"
#include "extract/dictionary_characters.h"
#include "extract/memory_budget.h"
#include "extract/movie_bitmaps.h"
#include "extract/vector_handlers.h"
#include "extract/vector_items.h"
#include "platform/processor_time.h"
#include "render/frame_painter.h"
#include "render/frame_svg.h"
#include "render/painter.h"
#include "render/timeline.h"

namespace quarrimo {
namespace {

// The movie's sprites, as the dictionary noted them.
class DictionarySprites : public SpriteSource {
 public:
  // Turns the main timeline into a PNG item, and on request an SVG item, for each frame asked for.
  // NoteFrameTag keeps the tags during the walk; AddFrameItems takes them at the end, checks sizes
  // and memory, plays the timeline and writes a FramePlan per frame. A FrameRecipe holds that plan
  // with the Drawing shared by the movie's frames, and paints only when its bytes or picture are
  // wanted. What goes wrong by then can no longer be told through the walk, so the recipe puts the
  // frame's number and offset on each problem itself.
  DictionarySprites(const MovieCharacters& characters, const TagContext& ctx) : characters_(characters), ctx_(ctx) {}

  std::optional<SpriteTags> Sprite(std::uint16_t id) override {
    const CharacterTag* tag = characters_.Find(id);
    // A sprite's body opens with its id and its frame count, two bytes each; its own tags start at
    // byte 4.
    if (tag == nullptr || tag->code != Code(TagCode::kDefineSprite) || tag->body.size() < 4) return std::nullopt;
    const ByteView tags = tag->body.subspan(4);
    // An offset can be worked out from an address only when the tags lie in the movie's own
    // buffer; otherwise the defining tag's offset stands in.
    const bool inside = tags.data() >= ctx_.movie.data() && tags.data() <= ctx_.movie.data() + ctx_.movie.size();
    return SpriteTags{tags, inside ? ctx_.OffsetOf(tags) : tag->offset};
  }

 private:
  const MovieCharacters& characters_;
  const TagContext& ctx_;
};

// What a frame could not draw, told for that frame.
Problem NoticeOf(const SceneNote& note) {
  // What note.index holds depends on the kind: for glyphs and character codes it goes into `kind`,
  // for a scene that is too full it is the limit, told as `most`.
  switch (note.kind) {
    case SceneNoteKind::kMissingCharacter: return Problem(MediaCode::kFrameCharacterMissing, {.named = note.id});
    case SceneNoteKind::kMissingFont: return Problem(MediaCode::kTextFontMissing, {.named = note.id});
    case SceneNoteKind::kMissingGlyph:
      return Problem(MediaCode::kTextGlyphMissing, {.kind = note.index, .named = note.id});
    case SceneNoteKind::kMissingCharacterCode:
      return Problem(MediaCode::kCharacterWithoutGlyph, {.kind = note.index, .named = note.id});
    case SceneNoteKind::kButtonsTooDeep: return Problem(MediaCode::kButtonsNestedTooDeep, {.named = note.id});
    case SceneNoteKind::kTooManyCharacters: return Problem(MediaCode::kSceneTooFull, {.most = note.index});
    // These share the general notice below the switch, which names the character alone.
    case SceneNoteKind::kSpriteNotDrawn:
    case SceneNoteKind::kNotDrawable:
    case SceneNoteKind::kDeviceFont:
    case SceneNoteKind::kFontByClassName: break;
  }
  return Problem(MediaCode::kFrameCharacterNotDrawn, {.named = note.id});
}

// The bytes of the definitions a frame's objects draw with, each counted
// once: what reading and drawing them takes is bounded by these.
void CountDrawnBytes(const DisplayList& list, const MovieCharacters& characters, std::set<std::uint16_t>& seen,
                     std::uint64_t& bytes) {
  for (const DisplayObject& object : list.objects) {
    // A sprite adds the bytes of what it shows, not of its own body. `seen` is passed down, so a
    // shape used both inside and outside the sprite still counts once.
    if (object.sprite) {
      CountDrawnBytes(*object.sprite, characters, seen, bytes);
      continue;
    }
    // The same character placed ten times with a 500-byte definition adds 500 bytes, not 5000.
    if (!seen.insert(object.character).second) continue;
    if (const CharacterTag* tag = characters.Find(object.character)) bytes += tag->body.size();
  }
}

// All that painting a frame needs once the walk is over. The display list is shared, so copying a
// plan does not copy the list; an unset background leaves the picture transparent.
struct FramePlan {
  std::uint32_t number = 1;
  std::uint64_t offset = 0;  // of its ShowFrame
  std::shared_ptr<const DisplayList> list;
  std::optional<Colour> background;
  TwipsRect stage;
  double scale = 1;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool anti_aliased = true;
  bool rasterises = false;  // of the SVG: some object painted inside it
  std::uint8_t movie_version = 10;
  std::uint64_t drawn_bytes = 0;
  std::size_t movie_size = 0;
};

// One frame's picture or SVG document, made when it is asked for.
class FrameRecipe : public PictureRecipe {
 public:
  enum class Output { kPng, kSvg };
  FrameRecipe(std::shared_ptr<const Drawing> drawing, FramePlan plan, Output output)
      : drawing_(std::move(drawing)), plan_(std::move(plan)), output_(output) {}

  std::uint64_t MakingCost() const override {
    // A document's rasterised objects are painted one at a time, each as a
    // frame is.
    const bool paints = output_ == Output::kPng || plan_.rasterises;
    // Two parts: reading and drawing the definitions, then painting at full size. An SVG in which
    // nothing is rasterised is charged for the first part alone.
    return DrawingCost(static_cast<std::size_t>(plan_.drawn_bytes), drawing_->limits) +
           (paints ? 2 * PaintBytes(plan_.width, plan_.height) : 0);
  }

  Bytes MakeNoting(std::vector<Problem>& notices) const override {
    if (output_ == Output::kSvg) return Svg(notices);
    Bitmap picture = Paint(1.0, &notices);
    // PNG stores colours that are not multiplied by their alpha, so this has to come before the
    // encoding.
    ToStraightAlpha(picture);
    return EncodePng(RgbaPicture{picture.width, picture.height, std::move(picture.rgba)});
  }
  Bytes Make() const override {
    std::vector<Problem> notices;
    return MakeNoting(notices);
  }

  // Paints the frame anew at the smaller size, and never enlarges it: a 1600 by 800 frame with
  // most_side 400 is shrunk by 0.25 to 400 by 100, while a 300 by 200 one keeps its size. Notices
  // are dropped here.
  Bitmap Picture(std::uint32_t most_side) const override {
    const std::uint32_t largest = std::max(plan_.width, plan_.height);
    return Paint(largest > most_side ? static_cast<double>(most_side) / largest : 1.0, nullptr);
  }

  const void* BorrowedSource() const override { return drawing_->characters->Source(); }
  std::size_t BorrowedSize() const override { return static_cast<std::size_t>(plan_.drawn_bytes); }
  // The movie's size counts only while there is a borrowed source; without one there is nothing to
  // account for.
  std::size_t SourceSize() const override { return BorrowedSource() != nullptr ? plan_.movie_size : 0; }
  // The characters hang off the shared Drawing, so one call detaches them for every frame recipe
  // that uses it.
  void Detach() override { drawing_->characters->Detach(); }

 private:
  // Fills in only what the problem leaves open, so a place set deeper down is kept. A frame of 0
  // can mean unset because frames are numbered from 1.
  Problem Located(Problem p) const {
    if (!p.tag) p.tag = Code(TagCode::kShowFrame);
    if (!p.offset) p.offset = plan_.offset;
    if (p.figures.frame == 0) p.figures.frame = plan_.number;
    if (!p.character) p.character = 0;  // the item's, which names none
    return p;
  }

  // What a frame could not draw, each told once.
  void Tell(const DictionaryCharacters& characters, const std::vector<SceneNote>& notes,
            std::vector<Problem>& notices) const {
    std::set<std::string> said;
    const auto tell = [&](Problem p) {
      p = Located(std::move(p));
      // The key is the code and the id named, not the glyph or character code: two missing glyphs
      // under id 5 give one notice, and one under id 6 gives another.
      if (said.insert(std::string(p.code.name()) + ':' + std::to_string(p.figures.named)).second)
        notices.push_back(std::move(p));
    };
    // Failures go first, so where a scene note has the same code and id, the failure is the one
    // that is kept.
    for (const Problem& failure : characters.Failures()) tell(failure);
    for (const SceneNote& note : notes) tell(NoticeOf(note));
  }

  // Runs `make`, putting the frame's place on what it throws.
  template <typename Make>
  auto LocatedMaking(Make&& make) const {
    try {
      // The limit lives as long as this block. It covers the reading and painting in `make`, but
      // not the PNG encoding, which MakeNoting does afterwards.
      const ProcessorTimeLimit limit(drawing_->limits.frame_ms);
      return make();
    } catch (const ProblemError& e) {
      throw ProblemError(Located(e.problem()));
    } catch (const PaintRefused& e) {
      // A refused size and a spent time limit leave as ProblemError too, so a caller has one type
      // to catch for all three.
      throw ProblemError(
          Located(Problem(MediaCode::kPaintedTooLarge, {.width = e.width(), .height = e.height(), .most = e.most()})));
    } catch (const ProcessorTimeExceeded& e) {
      throw ProblemError(Located(Problem(LimitCode::kItemTooSlow, {.most = e.most_ms()})));
    }
  }

  Bytes Svg(std::vector<Problem>& notices) const {
    return LocatedMaking([&] {
      const Limits& limits = drawing_->limits;
      // The reader, the budget and the bitmap source are made anew for each document, so one
      // making does not use up the next one's budget and the failures told are this frame's own.
      DictionaryCharacters characters(*drawing_->characters);
      MemoryBudget memory(limits);
      MovieBitmapSource bitmaps(drawing_->characters->Bitmaps(), memory, limits);
      FrameSvgOptions options;
      options.stage = plan_.stage;
      options.width = plan_.width;
      options.height = plan_.height;
      options.scale = plan_.scale;
      options.background = plan_.background;
      options.movie_version = plan_.movie_version;
      options.max_pixels = limits.painted_pixels;
      options.anti_aliased = plan_.anti_aliased;
      FrameSvg svg = FrameSvgOf(*plan_.list, characters, &bitmaps, options);
      Tell(characters, svg.notes, notices);
      return Bytes(svg.document.begin(), svg.document.end());
    });
  }

  Bitmap Paint(double shrink, std::vector<Problem>* notices) const {
    return LocatedMaking([&] {
      const Limits& limits = drawing_->limits;
      DictionaryCharacters characters(*drawing_->characters);
      MemoryBudget memory(limits);
      MovieBitmapSource bitmaps(drawing_->characters->Bitmaps(), memory, limits);
      FramePaintOptions options;
      // The cast rounds down, so a thin frame could lose a side: 2000 by 3 shrunk by 0.1 would be
      // 200 by 0, and is painted as 200 by 1.
      options.width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(plan_.width * shrink));
      options.height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(plan_.height * shrink));
      const double k = plan_.scale * shrink / kTwipsPerPixel;
      // The translation applies first, bringing the stage's corner to 0,0, and the scaling then
      // turns twips into pixels. With x_min 200 and a factor of 1, x = 1200 becomes (1200 - 200) /
      // 20 = 50.
      options.stage_to_pixels = Affine::Scale(k, k).After(Affine::Translate(-plan_.stage.x_min, -plan_.stage.y_min));
      options.background = plan_.background;
      options.max_pixels = limits.painted_pixels;
      // The shrinking goes into the size, the matrix and this scale alike; changing one alone
      // would put them out of step.
      options.scale = plan_.scale * shrink;
      options.anti_aliased = plan_.anti_aliased;
      PaintedFrame frame = PaintFrame(*plan_.list, characters, &bitmaps, options);
      if (notices != nullptr) Tell(characters, frame.notes, *notices);
      // The picture is a member of a local, which a plain return would copy, pixels and all.
      return std::move(frame.picture);
    });
  }

  std::shared_ptr<const Drawing> drawing_;
  FramePlan plan_;
  Output output_;
};

// What the play passed over, as the movie's problems: a sprite's where it
// is defined, a placement's where its tag lies.
void ReportNotes(TagContext& ctx, const std::vector<TimelineNote>& notes) {
  // A note about a sprite brings only its id. The offset is looked up in the dictionary, and stays
  // unset when the id is not defined there.
  const auto sprite = [&](Problem p, std::uint16_t id) {
    p.AtTag(Code(TagCode::kDefineSprite)).Of(id);
    if (const CharacterTag* tag = ctx.state.characters->Find(id)) p.AtOffset(tag->offset);
    ctx.Report(std::move(p));
  };
  for (const TimelineNote& note : notes) {
    switch (note.kind) {
      case TimelineNoteKind::kTagUnreadable:
        ctx.Report(Problem(ReadCode::kTagTruncated).AtTag(note.tag).AtOffset(note.offset));
        break;
      case TimelineNoteKind::kSpritesTooDeep: sprite(Problem(LimitCode::kNestedTooDeep, {.depth = note.index}), note.id); break;
      case TimelineNoteKind::kTooManyJumps: sprite(Problem(MediaCode::kSpriteJumpsEndless, {.most = note.index}), note.id); break;
      case TimelineNoteKind::kTooManyObjects:
        ctx.Report(Problem(MediaCode::kFrameTooFull, {.most = note.index}).AtTag(note.tag).AtOffset(note.offset));
        break;
      case TimelineNoteKind::kClipDepthBelowDepth:
        // In this note `id` holds a depth, not a character's id, so the problem names no
        // character.
        ctx.Report(Problem(MediaCode::kMaskBelowItself, {.most = note.index, .depth = note.id})
                       .AtTag(note.tag)
                       .AtOffset(note.offset));
        break;
      // The walk that looked into the sprite has told it.
      case TimelineNoteKind::kSpriteBrokenOff: break;
    }
  }
}

}  // namespace

bool IsFrameTag(std::uint16_t code) {
  // A tag left out here is not kept by NoteFrameTag, and so has no effect on how the main timeline
  // plays.
  switch (code) {
    case Code(TagCode::kShowFrame):
    case Code(TagCode::kPlaceObject):
    case Code(TagCode::kPlaceObject2):
    case Code(TagCode::kPlaceObject3):
    case Code(TagCode::kRemoveObject):
    case Code(TagCode::kRemoveObject2):
    case Code(TagCode::kFrameLabel):
    case Code(TagCode::kSetBackgroundColor): return true;
    default: return false;
  }
}

void NoteFrameTag(TagContext& ctx, const Tag& tag) {
  // AddFrameItems makes the same tests of request, depth and family, so no tag is kept and charged
  // for that it would then ignore.
  if (!ctx.open.frames || ctx.movie_depth != 0 || !IsFrameTag(tag.code)) return;
  if (!ctx.open.families.test(static_cast<std::size_t>(ItemFamily::kFrames))) return;
  // A movie of nothing but ShowFrame tags, two bytes each, holds 16 times
  // its size in them.
  // The walk is not inside a handler here: the movie is halted rather than
  // thrown out of.
  try {
    // Charged before the tag is stored, so a refused tag is not added to the list.
    ctx.open.memory.Require(sizeof(Tag), 0, 0);
  } catch (const ProblemError&) {
    ctx.open.Halt(
        Problem(LimitCode::kMemoryBudgetSpent, {.needed = sizeof(Tag), .most = ctx.open.memory.Limit().value_or(0)}));
    return;
  }
  ctx.state.timeline.push_back(tag);
}

void AddFrameItems(TagContext& ctx) {
  if (!ctx.open.frames || ctx.movie_depth != 0) return;
  if (!ctx.open.families.test(static_cast<std::size_t>(ItemFamily::kFrames))) return;
  const FrameRequest& request = *ctx.open.frames;
  // Taken out of the walk's state, so the tags are freed when this function returns.
  const std::vector<Tag> tags = std::move(ctx.state.timeline);
  const std::vector<std::uint32_t> asked = ChosenFrames(request.frames, TimelineFrameCount(tags));
  // Asking only for frames past the end, such as 20-30 of a 10-frame movie, adds nothing and
  // reports no problem.
  if (asked.empty()) return;

  const TwipsRect stage = ctx.header.stage;
  const std::uint64_t width = PixelsOver(stage.Width(), ctx.open.scale);
  const std::uint64_t height = PixelsOver(stage.Height(), ctx.open.scale);
  const std::uint64_t most = ctx.limits.painted_pixels;
  // The product is formed only once both sides are within kPaintMostSide, so two huge sides are
  // refused without being multiplied.
  if (width > kPaintMostSide || height > kPaintMostSide || width * height > most) {
    ctx.Report(Problem(MediaCode::kPaintedTooLarge, {.width = width, .height = height, .most = most})
                   .AtTag(Code(TagCode::kShowFrame)));
    return;
  }
  // Dividing the limit avoids a product of three numbers that could overflow, and `asked` is not
  // empty here. With a limit of 1,000,000 pixels and 3 frames each may have 333,333: 600 by 500
  // passes, 600 by 600 is refused.
  if (width * height > ctx.limits.frames_pixels / asked.size()) {
    ctx.Report(Problem(MediaCode::kFramesTooLarge, {.width = width,
                                                    .height = height,
                                                    .most = ctx.limits.frames_pixels,
                                                    .count = asked.size()})
                   .AtTag(Code(TagCode::kShowFrame)));
    return;
  }

  // What the play reads of the timelines is held while it plays.
  std::uint64_t sprite_bytes = 0;
  const MovieCharacters& characters = *ctx.state.characters;
  // Every sprite defined is counted, placed or not, as nothing has been played yet to show which
  // ones are reached.
  for (std::size_t place = 0; place < characters.Count(); ++place)
    if (characters.At(place).code == Code(TagCode::kDefineSprite)) sprite_bytes += characters.At(place).body.size();
  try {
    ctx.open.memory.Require(0, PlayingCost(tags.size(), sprite_bytes), 0);
  } catch (const ProblemError& e) {
    ctx.Report(Problem(e.problem()).AtTag(Code(TagCode::kShowFrame)));
    return;
  }

  Timeline timeline;
  try {
    const ProcessorTimeLimit limit(ctx.limits.timeline_ms);
    DictionarySprites sprites(*ctx.state.characters, ctx);
    // The chosen frames rise in order, so the last one is the furthest the play has to go: for
    // frames 3 and 10 of 500 it is given 10.
    timeline = PlayTimeline(tags, sprites, ctx.limits, asked.back());
  } catch (const ProcessorTimeExceeded& e) {
    ctx.Report(Problem(LimitCode::kItemTooSlow, {.most = e.most_ms()}).AtTag(Code(TagCode::kShowFrame)));
    return;
  }
  // Told before the lists are charged, so these notes are reported even when the budget then
  // refuses the lists.
  ReportNotes(ctx, timeline.notes);
  // The lists are held with the items until they are made.
  try {
    ctx.open.memory.Require(timeline.list_bytes, 0, 0);
  } catch (const ProblemError&) {
    ctx.Stop(Problem(LimitCode::kMemoryBudgetSpent,
                     {.needed = timeline.list_bytes, .most = ctx.open.memory.Limit().value_or(0)}));
  }

  std::vector<std::uint64_t> shown_at;  // each frame's ShowFrame
  for (const Tag& tag : tags)
    if (tag.code == Code(TagCode::kShowFrame)) shown_at.push_back(tag.offset);
  const std::shared_ptr<const Drawing> drawing = DrawingOf(ctx);
  for (const std::uint32_t n : asked) {
    // The play may yield fewer frames than were counted; as the numbers rise, no later one can
    // exist either.
    if (n > timeline.frames.size()) break;
    const TimelineFrame& frame = timeline.frames[n - 1];
    FramePlan plan;
    plan.number = n;
    // Frame n ends at the n-th ShowFrame, at index n - 1; a frame without one gets offset 0.
    plan.offset = n <= shown_at.size() ? shown_at[n - 1] : 0;
    plan.list = frame.list;
    if (!request.transparent) plan.background = frame.background;
    plan.stage = stage;
    plan.scale = ctx.open.scale;
    plan.width = static_cast<std::uint32_t>(width);
    plan.height = static_cast<std::uint32_t>(height);
    plan.anti_aliased = request.quality != FrameQuality::kLow;
    plan.rasterises = request.svg && FrameSvgRasterises(*frame.list);
    plan.movie_version = drawing->movie_version;
    // A new set for each frame: a shape shown in all of them counts towards each one's cost, since
    // each is made separately.
    std::set<std::uint16_t> seen;
    CountDrawnBytes(*frame.list, *ctx.state.characters, seen, plan.drawn_bytes);
    plan.movie_size = ctx.movie.size();
    ItemFacts facts;
    facts.width = plan.width;
    facts.height = plan.height;
    const ItemOrigin origin{Code(TagCode::kShowFrame), 0, plan.offset};
    // Copied out because the plan may already have been moved into the SVG's recipe when the
    // handler below needs it.
    const std::uint64_t offset = plan.offset;
    try {
      const std::string name = "frames/" + std::to_string(n);
      // This recipe takes a copy of the plan, as the SVG's recipe may still need it; that one,
      // coming last, can take the original.
      ctx.Add(Item{name + ".PNG", ItemKind::kPng,
                   ItemBytes::Deferred(std::make_shared<FrameRecipe>(drawing, plan, FrameRecipe::Output::kPng)),
                   origin, facts});
      if (request.svg)
        ctx.Add(Item{name + ".SVG", ItemKind::kSvg,
                     ItemBytes::Deferred(
                         std::make_shared<FrameRecipe>(drawing, std::move(plan), FrameRecipe::Output::kSvg)),
                     origin, facts});
    } catch (const ProblemError& e) {
      // When the whole open has been stopped the exception must reach the walk. Otherwise only the
      // frames end here, and the items already added stay.
      if (ctx.open.stopped) throw;
      // A frame that could never be made within the budget: no other one
      // could either, each being as large.
      Problem p = e.problem();
      // Set outright, unlike in Located, so that the problem points at this frame whatever place
      // it came with.
      p.tag = Code(TagCode::kShowFrame);
      p.offset = offset;
      p.figures.frame = n;
      ctx.Report(std::move(p));
      return;
    }
  }
}

}  // namespace quarrimo
