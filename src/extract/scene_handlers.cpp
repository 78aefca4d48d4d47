// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/scene_handlers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "codec/png_writer.h"
#include "extract/characters.h"
#include "extract/dictionary_characters.h"
#include "extract/memory_budget.h"
#include "extract/movie_bitmaps.h"
#include "extract/problem_codes.h"
#include "extract/vector_items.h"
#include "render/button_scene.h"
#include "render/geometry.h"
#include "render/painter.h"
#include "render/scene.h"
#include "render/text_scene.h"
#include "swf/bit_reader.h"
#include "swf/button_records.h"
#include "swf/records.h"
#include "swf/text_records.h"

namespace quarrimo {
namespace {

// What a scene could not draw, as the notices of the item drawn without it.
Problem NoticeOf(const SceneNote& note) {
  switch (note.kind) {
    case SceneNoteKind::kMissingFont: return Problem(MediaCode::kTextFontMissing, {.named = note.id});
    case SceneNoteKind::kMissingGlyph:
      return Problem(MediaCode::kTextGlyphMissing, {.kind = note.index, .named = note.id});
    case SceneNoteKind::kMissingCharacter: return Problem(MediaCode::kButtonCharacterMissing, {.named = note.id});
    case SceneNoteKind::kButtonsTooDeep: return Problem(MediaCode::kButtonsNestedTooDeep, {.named = note.id});
    case SceneNoteKind::kMissingCharacterCode:
      return Problem(MediaCode::kCharacterWithoutGlyph, {.kind = note.index, .named = note.id});
    // For this kind `index` carries the limit that was reached, not a glyph or a code point, and
    // no id is told.
    case SceneNoteKind::kTooManyCharacters: return Problem(MediaCode::kSceneTooFull, {.most = note.index});
    case SceneNoteKind::kSpriteNotDrawn:
    case SceneNoteKind::kNotDrawable:
    case SceneNoteKind::kDeviceFont:
    case SceneNoteKind::kFontByClassName: break;
  }
  // The four kinds that break out of the switch all end here and become the same notice, with the
  // id as its only figure.
  return Problem(MediaCode::kButtonCharacterNotDrawn, {.named = note.id});
}

// What a recipe draws. The value picks both the record reader and the scene builder in
// SceneRecipe::Draw. A button's hit state has no entry because no picture of it is made.
enum class SceneOf : std::uint8_t { kText, kEditText, kButtonUp, kButtonOver, kButtonDown };

// The text sources would also come out as kUp, but both callers pass button sources only: Draw has
// returned for texts by then, and DefineButtonHandler takes its sources from kDrawn.
ButtonState StateOf(SceneOf source) {
  if (source == SceneOf::kButtonOver) return ButtonState::kOver;
  if (source == SceneOf::kButtonDown) return ButtonState::kDown;
  return ButtonState::kUp;
}

// The picture of `scene` over `view` at `scale`: as many pixels as the
// listing said (at least one a side), transparent where nothing is drawn.
Bitmap PaintOver(const Scene& scene, const TwipsRect& view, double scale, BitmapSource& bitmaps,
                 std::uint64_t most) {
  const std::uint64_t width = PixelsOver(view.Width(), scale);
  const std::uint64_t height = PixelsOver(view.Height(), scale);
  // The sides are checked before their product, so the multiplication only happens for two sides
  // within kPaintMostSide and not for arbitrary 64-bit values. The casts to 32 bits below also
  // rely on this check coming first.
  if (width > kPaintMostSide || height > kPaintMostSide || width * height > most)
    throw ProblemError(MediaCode::kPaintedTooLarge, {.width = width, .height = height, .most = most});
  Canvas canvas(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), most);
  const double k = scale / kTwipsPerPixel;
  // The translation is applied first and the scaling after it, so the view's top left corner lands
  // on pixel 0,0. With 20 twips to a pixel and a scale of 2, k is 0.1, and a point at x = 400 in a
  // view starting at 200 lands at (400 - 200) * 0.1 = 20. The other order would shift by unscaled
  // twips.
  PaintScene(canvas, scene, Affine::Scale(k, k).After(Affine::Translate(-view.x_min, -view.y_min)), &bitmaps);
  return canvas.Take();
}

// A text's or a button state's SVG document, or its picture at `scale`,
// over the view the listing gave it.
class SceneRecipe : public VectorRecipe {
 public:
  enum class Output { kSvg, kPng };
  // Everything the listing settles for one item, kept until its file is made. The view and the
  // scale must be the ones the listing's width and height were taken from, or the file would not
  // match its facts.
  struct Plan {
    SceneOf source = SceneOf::kText;
    Output output = Output::kSvg;
    TwipsRect view;
    double scale = 1;
    std::uint64_t tag_bytes = 0;  // of the tags drawing it reads, its own among them
    // Stays 0 for an SVG; AddSceneItems sets it for the PNG only.
    std::uint64_t picture_bytes = 0;
    // Whether this recipe hands its notices on. A button state's PNG has it false, as its SVG
    // draws the same scene and would tell the same ones.
    bool tells = true;
  };
  SceneRecipe(std::shared_ptr<const Drawing> drawing, Origin origin, std::size_t movie_size, Plan plan)
      : VectorRecipe(std::move(drawing), std::move(origin), movie_size), plan_(plan) {}

  // An estimate from the plan alone, without reading a tag. A PNG counts its picture twice:
  // 4,000,000 picture bytes add 8,000,000 to the cost of drawing.
  std::uint64_t MakingCost() const override {
    return DrawingCost(static_cast<std::size_t>(plan_.tag_bytes), drawing().limits) +
           plan_.picture_bytes * (plan_.output == Output::kPng ? 2 : 1);
  }

  Bytes MakeNoting(std::vector<Problem>& notices) const override {
    return Located(origin(), [&] {
      DictionaryCharacters characters(*drawing().characters);
      // Draw has to run before the failures and notes are collected below, since looking
      // characters up is what fills `characters` with failures.
      const Scene scene = Draw(characters);
      MemoryBudget memory(drawing().limits);
      MovieBitmapSource bitmaps(drawing().characters->Bitmaps(), memory, drawing().limits);
      Notices found(origin());
      for (const Problem& failure : characters.Failures()) found.Add(failure);
      for (const SceneNote& note : scene.notes)
        // A static text's missing fonts are told as it is listed.
        if (plan_.source != SceneOf::kText || note.kind != SceneNoteKind::kMissingFont) found.Add(NoticeOf(note));
      Bytes bytes;
      if (plan_.output == Output::kSvg) {
        const std::string svg = SceneSvg(scene, plan_.view, &bitmaps, drawing().movie_version);
        bytes.assign(svg.begin(), svg.end());
      } else {
        Bitmap picture = PaintOver(scene, plan_.view, plan_.scale, bitmaps, drawing().limits.painted_pixels);
        // PNG stores colour that is not multiplied by alpha, so the painted pixels are converted
        // before they are encoded.
        ToStraightAlpha(picture);
        bytes = EncodePng(RgbaPicture{picture.width, picture.height, std::move(picture.rgba)});
      }
      // Several characters of a scene can share one set of edges, as a repeated letter does.
      // Comparing the pointers makes each set give its notices once. The loop follows the drawing
      // and uses the same `bitmaps` that served it.
      std::set<const ShapeEdges*> seen;
      for (const SceneCharacter& c : scene.characters) {
        if (!c.edges || !seen.insert(c.edges.get()).second) continue;
        NoteEdges(*c.edges, *drawing().characters, found);
        NoteBitmapFailures(*c.edges, bitmaps, found);
      }
      if (plan_.tells) notices.insert(notices.end(), found.list().begin(), found.list().end());
      return bytes;
    });
  }

  // Draws the scene afresh to fit a square of `most_side`, ignoring the plan's scale and
  // collecting no notices. The pixels are returned as painted, without the conversion that
  // MakeNoting does for PNG.
  Bitmap Picture(std::uint32_t most_side) const override {
    return Located(origin(), [&] {
      DictionaryCharacters characters(*drawing().characters);
      const Scene scene = Draw(characters);
      MemoryBudget memory(drawing().limits);
      MovieBitmapSource bitmaps(drawing().characters->Bitmaps(), memory, drawing().limits);
      const double largest =
          static_cast<double>(std::max(plan_.view.Width(), plan_.view.Height())) / kTwipsPerPixel;
      // Only ever shrinks: a view 1000 pixels wide with a `most_side` of 250 gets 0.25, while one
      // of 100 pixels keeps 1.0. An empty view also takes 1.0, so there is no division by zero.
      const double scale = largest > most_side ? most_side / largest : 1.0;
      return PaintOver(scene, plan_.view, scale, bitmaps, drawing().limits.painted_pixels);
    });
  }

 private:
  Scene Draw(DictionaryCharacters& characters) const {
    // The tag is read again from the dictionary by its place, so a listed item holds no parsed
    // record while it waits to be made.
    const Tag tag = drawing().characters->At(origin().place).AsTag();
    switch (plan_.source) {
      case SceneOf::kText: return TextSceneOf(ReadDefineText(tag), characters);
      case SceneOf::kEditText: return EditTextSceneOf(ReadDefineEditText(tag), characters);
      case SceneOf::kButtonUp:
      case SceneOf::kButtonOver:
      case SceneOf::kButtonDown: break;
    }
    return ButtonSceneOf(ReadDefineButton(tag), StateOf(plan_.source), characters);
  }

  Plan plan_;
};

// A text's or a button state's SVG document and, for a button, its picture.
void AddSceneItems(TagContext& ctx, const Origin& origin, SceneRecipe::Plan plan, const std::string& svg_line,
                   const std::string* png_line, const ItemFacts& facts) {
  const std::shared_ptr<const Drawing> drawing = DrawingOf(ctx);
  const ItemOrigin item_origin{origin.code, origin.id, origin.offset};
  ItemFacts svg_facts = facts;
  // The SVG's size comes from the view, replacing whatever width and height the caller's facts
  // carried.
  const ItemFacts bounds = BoundsFacts(plan.view);
  svg_facts.width = bounds.width;
  svg_facts.height = bounds.height;
  ctx.Add(Item{svg_line, ItemKind::kSvg,
               ItemBytes::Deferred(std::make_shared<SceneRecipe>(drawing, origin, ctx.movie.size(), plan)),
               item_origin, std::move(svg_facts)});
  if (png_line == nullptr) return;
  // Without a size the PNG is not listed, but the SVG added above stays.
  const auto size = PictureSize(ctx, plan.view, origin);
  if (!size) return;
  // `plan` is this function's own copy, and the SVG recipe has already copied it in turn, so these
  // changes reach the PNG's recipe only.
  plan.output = SceneRecipe::Output::kPng;
  plan.scale = ctx.open.scale;
  plan.picture_bytes = PaintBytes(static_cast<std::uint32_t>(size->first), static_cast<std::uint32_t>(size->second));
  plan.tells = false;
  ItemFacts png_facts = facts;
  png_facts.width = static_cast<std::uint32_t>(size->first);
  png_facts.height = static_cast<std::uint32_t>(size->second);
  ctx.Add(Item{*png_line, ItemKind::kPng,
               ItemBytes::Deferred(std::make_shared<SceneRecipe>(drawing, origin, ctx.movie.size(), plan)),
               item_origin, std::move(png_facts)});
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// False for a null pointer, so true also means that the tag exists; DefineEditTextHandler relies
// on that when it reads `font->body`. DefineFont4 does not count.
bool IsFontWithGlyphs(const CharacterTag* tag) {
  return tag != nullptr && (tag->code == Code(TagCode::kDefineFont) || tag->code == Code(TagCode::kDefineFont2) ||
                            tag->code == Code(TagCode::kDefineFont3));
}

// ---------------------------------------------------------------------------
// A button state's view: the bounds its characters state, each under its
// record's matrix, read from the heads of their tags as the walk has noted
// them. The picture is drawn over it, as a shape's over its bounds.

class StatedBounds {
 public:
  explicit StatedBounds(const MovieCharacters& characters) : characters_(characters) {}

  // The view of `button` in `state`, in the button's twips; empty (a
  // point at the origin) when it shows nothing with bounds.
  TwipsRect Of(const DefineButtonRecord& button, ButtonState state) {
    // Starting the path with the button's own id stops a button that contains itself at the first
    // step inwards. `tag_bytes_` is not reset here, so one object serves one state if the sum is
    // to be that state's alone.
    open_ = {button.id};
    const std::optional<Box> box = ButtonBox(button, state, 0);
    return box ? OutwardTwips(*box) : TwipsRect{};
  }

  // The bytes of the tags read for it: what drawing it reads again.
  std::uint64_t tag_bytes() const { return tag_bytes_; }

 private:
  static bool Shows(const ButtonRecord& r, ButtonState state) {
    return state == ButtonState::kUp ? r.up : state == ButtonState::kOver ? r.over : r.down;
  }

  // Joins the boxes of the records shown in `state`, each first moved by its record's matrix. With
  // nesting this happens at every level, so a box of 0 to 100 in an inner button placed 50 further
  // right counts as 50 to 150 in the outer one. No box at all is kept apart from a box of size
  // zero.
  std::optional<Box> ButtonBox(const DefineButtonRecord& button, ButtonState state, int depth) {
    std::optional<Box> all;
    for (const ButtonRecord& r : button.records) {
      if (!Shows(r, state)) continue;
      if (const std::optional<Box> b = CharacterBox(r.character_id, depth))
        Extend(all, Transformed(*b, AffineFrom(r.matrix)));
    }
    return all;
  }

  // The bounds a character's tag states: a shape's, a morph shape's at its
  // start, a text's or a field's, a nested button's up state.
  std::optional<Box> CharacterBox(std::uint16_t id, int depth) {
    const CharacterTag* tag = characters_.Find(id);
    if (tag == nullptr) return std::nullopt;
    const std::uint16_t code = tag->code;
    try {
      if (code == Code(TagCode::kDefineButton) || code == Code(TagCode::kDefineButton2)) {
        // If the limit were 3, buttons would be read at depths 0 and 1 and refused at depth 2.
        // `open_` holds the path and not everything visited, so the same button may appear twice
        // side by side but not inside itself.
        if (depth + 1 >= kMostNestedButtons || std::find(open_.begin(), open_.end(), id) != open_.end())
          return std::nullopt;
        tag_bytes_ += tag->body.size();
        const DefineButtonRecord nested = ReadDefineButton(tag->AsTag());
        // Pushed only after the read has succeeded, so a tag that throws leaves the path as it
        // was.
        open_.push_back(id);
        std::optional<Box> box = ButtonBox(nested, ButtonState::kUp, depth + 1);
        open_.pop_back();
        return box;
      }
      const bool bounded = code == Code(TagCode::kDefineShape) || code == Code(TagCode::kDefineShape2) ||
                           code == Code(TagCode::kDefineShape3) || code == Code(TagCode::kDefineShape4) ||
                           code == Code(TagCode::kDefineMorphShape) || code == Code(TagCode::kDefineMorphShape2) ||
                           code == Code(TagCode::kDefineText) || code == Code(TagCode::kDefineText2) ||
                           code == Code(TagCode::kDefineEditText);
      if (!bounded) return std::nullopt;
      // The whole body counts although only its head is read here, because drawing reads all of
      // it. A character used by two records counts twice.
      tag_bytes_ += tag->body.size();
      // Each of them begins with its id and its bounds (a morph shape's
      // start bounds).
      BitReader bits(tag->body);
      // Skips the two bytes of the character id; the rectangle follows directly.
      bits.u16le();
      const TwipsRect r = ReadRect(bits);
      return Box{static_cast<double>(r.x_min), static_cast<double>(r.y_min), static_cast<double>(r.x_max),
                 static_cast<double>(r.y_max)};
    } catch (const ProblemError&) {
      // Its own problem is its item's: the state is drawn without it.
      return std::nullopt;
    }
  }

  const MovieCharacters& characters_;
  // The ids of the buttons being measured, from the outermost to the current one.
  std::vector<std::uint16_t> open_;
  std::uint64_t tag_bytes_ = 0;
};

// The bytes of the tags of the fonts a text names: what drawing it reads.
std::uint64_t FontBytes(const DefineTextRecord& text, const MovieCharacters& characters) {
  // A set, so a font that many records name is counted once.
  std::set<std::uint16_t> fonts;
  for (const TextRecord& record : text.records)
    if (record.font_id) fonts.insert(*record.font_id);
  std::uint64_t bytes = 0;
  for (const std::uint16_t id : fonts) {
    if (const CharacterTag* font = characters.Find(id)) bytes += font->body.size();
    // A font's character codes can lie in a tag of their own, which is added to the font's. An id
    // that finds neither adds nothing.
    if (const CharacterTag* info = characters.FontInfo(id)) bytes += info->body.size();
  }
  return bytes;
}

// The record of the handler's own tag, its problem told of the character
// when the tag is long enough to name it.
template <typename Read>
auto ReadOwn(const Tag& tag, Read read) {
  try {
    return read(tag);
  } catch (ProblemError& e) {
    // An id the reader has already set is kept. The exception is caught by reference and sent on
    // with a bare throw, so the caller gets this same object with the id filled in.
    if (!e.problem().character)
      if (const std::optional<std::uint16_t> id = CharacterIdOf(tag)) e.problem().character = *id;
    throw;
  }
}

}  // namespace

void DefineTextHandler(TagContext& ctx, const Tag& tag) {
  const DefineTextRecord text = ReadOwn(tag, ReadDefineText);
  const Origin origin = OriginOf(ctx, tag, text.id);
  // One font lookup is made at the first text and shared through the walk's state by all later
  // ones, so a font is not read anew for each text. The cast below is right only while nothing
  // else is stored in this field.
  if (!ctx.state.listing_fonts)
    ctx.state.listing_fonts = std::make_shared<DictionaryCharacters>(*ctx.state.characters, /*codes_only=*/true);
  auto& fonts = *std::static_pointer_cast<DictionaryCharacters>(ctx.state.listing_fonts);
  // Failures pile up over the whole walk, so the count before this text marks where its own begin:
  // with 2 before and 3 after, only the one at index 2 is told here.
  const std::size_t failed = fonts.Failures().size();
  const TextString string = TextStringOf(text, fonts);
  Notices found(origin);
  // A font that cannot be read is told of the first text that reads it.
  for (std::size_t i = failed; i < fonts.Failures().size(); ++i) found.Add(fonts.Failures()[i]);
  for (const SceneNote& note : string.notes) found.Add(NoticeOf(note));
  if (string.glyphs_without_code != 0)
    found.Add(Problem(MediaCode::kGlyphsWithoutCode, {.count = string.glyphs_without_code}));
  // The problems are moved out, so `found` must not be read after this loop.
  for (Problem& p : found.list()) ctx.Report(std::move(p));

  ItemFacts facts = BoundsFacts(text.bounds);
  facts.text = string.text;
  const std::string id = std::to_string(text.id);
  // The text file's bytes are made now, since the string is at hand; the SVG is left to be drawn
  // when asked for.
  ctx.Add(Item{id + ".TXT", ItemKind::kText, ItemBytes(BytesOf(string.text)), {tag.code, text.id, tag.offset}, facts});
  AddSceneItems(ctx, origin,
                {.source = SceneOf::kText,
                 .view = text.bounds,
                 .tag_bytes = tag.body.size() + FontBytes(text, *ctx.state.characters)},
                id + ".text.SVG", nullptr, facts);
}

void DefineEditTextHandler(TagContext& ctx, const Tag& tag) {
  const DefineEditTextRecord edit = ReadOwn(tag, ReadDefineEditText);
  const std::string id = std::to_string(edit.id);
  const ItemOrigin item_origin{tag.code, edit.id, tag.offset};
  // A field without initial text has nothing to save. It is still listed, with its variable name
  // if it has one, so that the id does not go unmentioned.
  if (!edit.initial_text) {
    ItemFacts facts;
    std::string line = id;
    if (!edit.variable_name.empty()) {
      facts.name = TextOfBytes(edit.variable_name);
      line += " " + *facts.name;
    }
    ctx.Add(Item{std::move(line), ItemKind::kNone, ItemBytes(), item_origin, std::move(facts)});
    return;
  }
  const EditTextContent content = EditTextContentOf(edit);
  ItemFacts facts = BoundsFacts(edit.bounds);
  // The facts carry the plain text even where the saved file keeps its HTML.
  facts.text = PlainTextOf(content);
  ctx.Add(Item{id + (content.html ? ".HTM" : ".TXT"), content.html ? ItemKind::kHtml : ItemKind::kText,
               ItemBytes(BytesOf(content.text)), item_origin, facts});
  // Outlines can be drawn only when the field asks for them and names a font by id; otherwise the
  // text file above is all it gives.
  if (!edit.use_outlines || !edit.font_id) return;
  const CharacterTag* font = ctx.state.characters->Find(*edit.font_id);
  const Origin origin = OriginOf(ctx, tag, edit.id);
  // Checked while listing, so the missing font is reported at once and no SVG is promised that
  // would lack its letters.
  if (!IsFontWithGlyphs(font)) {
    ctx.Report(origin.Located(Problem(MediaCode::kTextFontMissing, {.named = *edit.font_id})));
    return;
  }
  AddSceneItems(ctx, origin,
                {.source = SceneOf::kEditText, .view = edit.bounds, .tag_bytes = tag.body.size() + font->body.size()},
                id + ".text.SVG", nullptr, facts);
}

void DefineButtonHandler(TagContext& ctx, const Tag& tag) {
  const DefineButtonRecord button = ReadOwn(tag, ReadDefineButton);
  const Origin origin = OriginOf(ctx, tag, button.id);
  ItemFacts facts;
  // Makes the list present even when it stays empty, so a button without any state differs from an
  // item that is no button.
  facts.states.emplace();
  const auto any = [&](bool ButtonRecord::*state) {
    return std::any_of(button.records.begin(), button.records.end(), [&](const ButtonRecord& r) { return r.*state; });
  };
  // The hit state is listed among the facts but is absent from kDrawn below, so it gets no files.
  constexpr std::array<std::pair<const char*, bool ButtonRecord::*>, 4> kStates{
      {{"up", &ButtonRecord::up}, {"over", &ButtonRecord::over}, {"down", &ButtonRecord::down},
       {"hit", &ButtonRecord::hit_test}}};
  for (const auto& [name, state] : kStates)
    if (any(state)) facts.states->push_back(name);

  const std::string id = std::to_string(button.id);
  constexpr std::array<std::pair<SceneOf, const char*>, 3> kDrawn{
      {{SceneOf::kButtonUp, "up"}, {SceneOf::kButtonOver, "over"}, {SceneOf::kButtonDown, "down"}}};
  for (const auto& [source, name] : kDrawn) {
    if (!ButtonHasState(button, StateOf(source))) continue;
    // A new object for each state, so the bytes counted for "up" do not add to the cost of "over".
    StatedBounds bounds(*ctx.state.characters);
    const TwipsRect view = bounds.Of(button, StateOf(source));
    const std::string png = id + "." + name + ".PNG";
    // For button 12 this lists 12.up.SVG and 12.up.PNG, then the same pair for over and down where
    // the button has those states.
    AddSceneItems(ctx, origin,
                  {.source = source, .view = view, .tag_bytes = tag.body.size() + bounds.tag_bytes()},
                  id + "." + name + ".SVG", &png, facts);
  }
}

}  // namespace quarrimo
