// SPDX-License-Identifier: GPL-3.0-or-later
// The frame painter on display lists of rectangles built here: the stage's
// colour, depth order, sprites and their colour transforms, masks, blend
// modes and layers, the budget and low quality, each checked at chosen
// pixels against values worked out from the formulas, and where SVG can say
// the same (clip paths, mix-blend-mode) against rsvg-convert's drawing of it;
// then the mask of a real movie.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "platform/movie_bytes.h"
#include "render/filters.h"
#include "render/frame_painter.h"
#include "render/painter.h"
#include "render/shape_edges.h"
#include "render_support.h"
#include "scene_support.h"
#include "swf/movie.h"
#include "swf/records.h"
#include "swf/tag.h"
#include "swf/timeline_records.h"
#include "swf/vector_tags.h"
#include "temp_dir.h"
#include "vector_fixtures.h"

namespace quarrimo {
namespace {

using test::PixelAt;
using test::Rgba;

constexpr std::int32_t kPx = 20;  // twips

// A rectangle in pixels of the stage, filled with `fill`, stroked with
// `line` when it has a width.
DefineShapeRecord Rect(std::uint16_t id, int x0, int y0, int x1, int y1, Colour fill, LineStyle line = {}) {
  ShapeStyles styles;
  styles.fills.push_back(test::SolidFill(fill.r, fill.g, fill.b, fill.a));
  if (line.width > 0) styles.lines.push_back(line);
  DefineShapeRecord r;
  r.id = id;
  r.bounds = {x0 * kPx, x1 * kPx, y0 * kPx, y1 * kPx};
  test::ShapeWriter w(styles);
  w.Change(Point{x0 * kPx, y0 * kPx}, 0, 1, line.width > 0 ? 1 : 0);
  w.LineTo({x1 * kPx, y0 * kPx}).LineTo({x1 * kPx, y1 * kPx}).LineTo({x0 * kPx, y1 * kPx}).LineTo({x0 * kPx, y0 * kPx});
  r.shape = w.Done();
  return r;
}

DisplayObject Place(std::uint16_t depth, std::uint16_t id) {
  DisplayObject o;
  o.depth = depth;
  o.character = id;
  return o;
}

DisplayObject Sprite(std::uint16_t depth, std::uint16_t id, std::vector<DisplayObject> objects) {
  DisplayObject o = Place(depth, id);
  auto list = std::make_shared<DisplayList>();
  list->objects = std::move(objects);
  o.sprite = std::move(list);
  return o;
}

ColourTransform Multiply(double r, double g, double b, double a, int add_r = 0) {
  ColourTransform t;
  t.has_mult = true;
  t.mult_r = static_cast<std::int16_t>(std::lround(r * 256));
  t.mult_g = static_cast<std::int16_t>(std::lround(g * 256));
  t.mult_b = static_cast<std::int16_t>(std::lround(b * 256));
  t.mult_a = static_cast<std::int16_t>(std::lround(a * 256));
  t.has_add = add_r != 0;
  t.add_r = static_cast<std::int16_t>(add_r);
  return t;
}

FramePaintOptions Options(std::uint32_t w, std::uint32_t h, std::optional<Colour> background = Colour{255, 255, 255, 255}) {
  FramePaintOptions o;
  o.width = w;
  o.height = h;
  o.stage_to_pixels = Affine::Scale(1.0 / kPx, 1.0 / kPx);
  o.background = background;
  o.max_pixels = std::uint64_t{1} << 26;
  return o;
}

PaintedFrame Paint(const std::vector<DisplayObject>& objects, test::MapCharacters& c, const FramePaintOptions& o) {
  DisplayList list;
  list.objects = objects;
  return PaintFrame(list, c, nullptr, o);
}

Rgba At(const PaintedFrame& f, std::uint32_t x, std::uint32_t y) { return PixelAt(f.picture, x, y); }

// Straight colour over an opaque backdrop, as a pixel of the picture holds
// it once opaque.
Rgba Opaque(double r, double g, double b) {
  return {static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)), static_cast<int>(std::lround(b)), 255};
}

// ---------------------------------------------------------------------------
// The stage, depths, sprites, colour transforms

TEST(FramePainter, PaintsByDepthUnderSpritesAndTheirColourTransforms) {
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 0, 0, 20, 20, {200, 0, 0, 255});
  c.shapes[2] = Rect(2, 10, 0, 30, 20, {0, 0, 200, 255});
  c.shapes[3] = Rect(3, 0, 0, 40, 20, {0, 255, 0, 255});
  // Inside a sprite moved 40 pixels right and halved in alpha, a rectangle
  // whose own transform halves its red and adds 100 to it: the outer
  // multiplier scales the inner addition.
  c.shapes[4] = Rect(4, 0, 0, 10, 10, {200, 100, 0, 255});
  DisplayObject inner = Place(1, 4);
  inner.colour_transform = Multiply(0.5, 1, 1, 1, 100);
  DisplayObject sprite = Sprite(3, 9, {inner});
  sprite.matrix.translate_x = 40 * kPx;
  sprite.colour_transform = Multiply(1, 1, 1, 0.5);
  DisplayObject hidden = Place(4, 3);
  hidden.visible = false;
  const PaintedFrame f = Paint({Place(1, 1), Place(2, 2), sprite, hidden, Place(5, 77)}, c, Options(60, 20));
  // Depth 2 over depth 1.
  EXPECT_EQ(At(f, 5, 5), Opaque(200, 0, 0));
  EXPECT_EQ(At(f, 15, 5), Opaque(0, 0, 200));
  EXPECT_EQ(At(f, 35, 5), Opaque(255, 255, 255));  // the hidden green rectangle is not drawn
  // red 200 × 0.5 + 100 = 200, green 100, alpha 0.5 over white.
  EXPECT_TRUE(test::Near(At(f, 45, 5), Opaque(200 * 0.5 + 255 * 0.5, 100 * 0.5 + 255 * 0.5, 255 * 0.5), 1));
  EXPECT_EQ(At(f, 55, 5), Opaque(255, 255, 255));
  ASSERT_EQ(f.notes.size(), 1u);
  EXPECT_EQ(f.notes[0].kind, SceneNoteKind::kMissingCharacter);
  EXPECT_EQ(f.notes[0].id, 77);
}

TEST(FramePainter, TheStageColourIsPaintedFirstOrLeftTransparent) {
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 0, 0, 5, 5, {10, 20, 30, 128});
  const PaintedFrame opaque = Paint({Place(1, 1)}, c, Options(10, 5, Colour{0, 0, 255, 255}));
  EXPECT_TRUE(test::Near(At(opaque, 2, 2), Opaque(10 * 0.502 + 0, 20 * 0.502, 30 * 0.502 + 255 * 0.498), 1));
  EXPECT_EQ(At(opaque, 7, 2), Opaque(0, 0, 255));
  const PaintedFrame clear = Paint({Place(1, 1)}, c, Options(10, 5, std::nullopt));
  EXPECT_TRUE(test::Near(At(clear, 2, 2), {5, 10, 15, 128}, 1));
  EXPECT_EQ(At(clear, 7, 2), (Rgba{0, 0, 0, 0}));
}

TEST(FramePainter, MorphShapesAtTheirRatioAndButtonsInTheirUpState) {
  test::MapCharacters c;
  const Bytes morph = test::MorphSquareBody(5, 10 * kPx, 30 * kPx);
  c.morphs[5] = ReadDefineMorphShape(Tag{46, 0, ByteView(morph)});
  c.shapes[1] = Rect(1, 0, 0, 10, 10, {0, 0, 0, 255});
  c.shapes[2] = Rect(2, 0, 0, 10, 10, {0, 200, 0, 255});
  DefineButtonRecord button;
  button.id = 6;
  ButtonRecord up, over;
  up.up = true;
  up.character_id = 2;
  up.depth = 1;
  over.over = true;
  over.character_id = 1;
  over.depth = 2;
  button.records = {up, over};
  c.buttons[6] = button;
  DisplayObject half = Place(1, 5);
  half.ratio = 32768;
  DisplayObject placed_button = Place(2, 6);
  placed_button.matrix.translate_x = 40 * kPx;
  const PaintedFrame f = Paint({half, placed_button}, c, Options(50, 30));
  // Halfway: a square of 20 pixels, half red half blue.
  EXPECT_TRUE(test::Near(At(f, 15, 15), Opaque(127, 0, 128), 1));
  EXPECT_EQ(At(f, 25, 15), Opaque(255, 255, 255));
  EXPECT_EQ(At(f, 45, 5), Opaque(0, 200, 0));
}

// ---------------------------------------------------------------------------
// Masks

struct MaskCase {
  const char* name;
  std::vector<DisplayObject> objects;
  // Pixels of a row of 10-pixel cells, by cell: the colour expected at its middle.
  std::vector<Rgba> cells;
};

const Rgba kWhite = Opaque(255, 255, 255), kRed = Opaque(255, 0, 0), kBlue = Opaque(0, 0, 255),
           kGreen = Opaque(0, 255, 0);

// Masks over a row of eight cells of 10 pixels: 1 a full-width red bar, 2 a
// full-width blue bar, 3 a mask over cells 2 to 5 with a thick stroke
// reaching over cells 1 and 6, 4 a mask over cells 4 to 7, 5 a green bar.
test::MapCharacters MaskCharacters() {
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 0, 0, 80, 10, {255, 0, 0, 255});
  c.shapes[2] = Rect(2, 0, 0, 80, 10, {0, 0, 255, 255});
  c.shapes[3] = Rect(3, 20, 0, 60, 10, {0, 0, 0, 0}, test::Line(30 * kPx, {0, 0, 0, 255}));
  c.shapes[4] = Rect(4, 40, 0, 80, 10, {9, 9, 9, 9});
  c.shapes[5] = Rect(5, 0, 0, 80, 10, {0, 255, 0, 255});
  return c;
}

DisplayObject Mask(std::uint16_t depth, std::uint16_t id, std::uint16_t clip_depth) {
  DisplayObject o = Place(depth, id);
  o.clip_depth = clip_depth;
  return o;
}

TEST(FramePainter, MasksClipTheDepthsAboveThemByTheirFills) {
  DisplayObject hidden_mask = Mask(1, 3, 2);
  hidden_mask.visible = false;
  DisplayObject sprite_mask = Sprite(1, 9, {Place(1, 3), Place(2, 4)});
  sprite_mask.clip_depth = 2;
  const std::vector<MaskCase> cases = {
      {"a mask clips up to its clip depth, and is not drawn; its stroke is no part of it",
       {Mask(1, 3, 2), Place(2, 1), Place(3, 2)},
       {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}},
      {"what it clips",
       {Place(1, 2), Mask(2, 3, 3), Place(3, 1)},
       {kBlue, kBlue, kRed, kRed, kRed, kRed, kBlue, kBlue}},
      {"a mask is one whether or not it is visible",
       {hidden_mask, Place(2, 1)},
       {kWhite, kWhite, kRed, kRed, kRed, kRed, kWhite, kWhite}},
      {"two masks: what both open",
       {Mask(1, 3, 10), Mask(2, 4, 10), Place(3, 1)},
       {kWhite, kWhite, kWhite, kWhite, kRed, kRed, kWhite, kWhite}},
      {"nested masks close in turn; a depth past both is drawn whole",
       {Mask(1, 3, 4), Place(2, 2), Mask(3, 4, 4), Place(4, 1), Place(5, 5)},
       {kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen}},
      {"nested masks: each depth under the masks in force",
       {Mask(1, 3, 4), Place(2, 2), Mask(3, 4, 4), Place(4, 1)},
       {kWhite, kWhite, kBlue, kBlue, kRed, kRed, kWhite, kWhite}},
      {"a mask inside a sprite clips within it",
       {Sprite(1, 9, {Mask(1, 4, 2), Place(2, 2)}), Place(2, 1)},
       {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed}},
      {"a mask inside a sprite, over what lies beneath the sprite",
       {Place(1, 1), Sprite(2, 9, {Mask(1, 4, 2), Place(2, 2)})},
       {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue}},
      {"a sprite as a mask: its children's fills",
       {sprite_mask, Place(2, 1)},
       {kWhite, kWhite, kRed, kRed, kRed, kRed, kRed, kRed}},
      {"a clip depth below its own depth clips nothing",
       {Place(1, 2), Mask(5, 3, 2), Place(6, 1)},
       {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed}},
  };
  for (const MaskCase& m : cases) {
    SCOPED_TRACE(m.name);
    test::MapCharacters c = MaskCharacters();
    const PaintedFrame f = Paint(m.objects, c, Options(80, 10));
    for (std::uint32_t cell = 0; cell < m.cells.size(); ++cell)
      EXPECT_EQ(At(f, cell * 10 + 5, 5), m.cells[cell]) << "cell " << cell;
  }
}

TEST(FramePainter, MaskEdgesAreAntiAliasedAsRsvgConvertDrawsAClipPath) {
  QUARRIMO_NEED_RSVG();
  // A mask of a circle's outline (curves: edges of every slope) over a
  // red square, on white.
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 0, 0, 40, 40, {255, 0, 0, 255});
  ShapeStyles styles;
  styles.fills.push_back(test::SolidFill(0, 0, 0));
  test::ShapeWriter w(styles);
  const std::int32_t r = 15 * kPx, cx = 20 * kPx, cy = 20 * kPx;
  w.Change(Point{cx + r, cy}, 0, 1);
  w.CurveTo({cx + r, cy + r}, {cx, cy + r}).CurveTo({cx - r, cy + r}, {cx - r, cy});
  w.CurveTo({cx - r, cy - r}, {cx, cy - r}).CurveTo({cx + r, cy - r}, {cx + r, cy});
  DefineShapeRecord circle;
  circle.id = 2;
  circle.bounds = {cx - r, cx + r, cy - r, cy + r};
  circle.shape = w.Done();
  c.shapes[2] = circle;
  const PaintedFrame f = Paint({Mask(1, 2, 2), Place(2, 1)}, c, Options(40, 40));
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"40\" height=\"40\">"
      "<defs><clipPath id=\"m\"><path d=\"M35 20Q35 35 20 35Q5 35 5 20Q5 5 20 5Q35 5 35 20Z\"/></clipPath></defs>"
      "<rect width=\"40\" height=\"40\" fill=\"#fff\"/>"
      "<rect width=\"40\" height=\"40\" fill=\"#f00\" clip-path=\"url(#m)\"/></svg>";
  const test::TempDir dir;
  const test::Picture theirs = test::Render(svg, dir.path(), "mask");
  ASSERT_TRUE(theirs.error.empty()) << theirs.error;
  const test::Difference d = test::Compare(f.picture, test::Premultiplied(theirs));
  EXPECT_LE(d.worst_inside, 1) << d;
  EXPECT_LE(d.mean, 1.0) << d;
  // Partly covered pixels along the edge, not only red or white.
  std::set<int> greens;
  for (std::uint32_t x = 0; x < 40; ++x) greens.insert(At(f, x, 20).g);
  EXPECT_GT(greens.size(), 2u);
}

// ---------------------------------------------------------------------------
// Blend modes

struct BlendCase {
  BlendMode mode;
  const char* css;  // mix-blend-mode, for the separable modes
  // The channel over an opaque backdrop b by a source s of alpha a (straight,
  // 0 to 1), as the documents describe each mode.
  double (*channel)(double s, double b, double a);
};

double Separable(double mixed, double b, double a) { return b * (1 - a) + a * mixed; }

const BlendCase kBlends[] = {
    {BlendMode::kNormal, "normal", [](double s, double b, double a) { return Separable(s, b, a); }},
    {BlendMode::kLayer, "normal", [](double s, double b, double a) { return Separable(s, b, a); }},
    {BlendMode::kMultiply, "multiply", [](double s, double b, double a) { return Separable(s * b, b, a); }},
    {BlendMode::kScreen, "screen", [](double s, double b, double a) { return Separable(s + b - s * b, b, a); }},
    {BlendMode::kLighten, "lighten", [](double s, double b, double a) { return Separable(std::max(s, b), b, a); }},
    {BlendMode::kDarken, "darken", [](double s, double b, double a) { return Separable(std::min(s, b), b, a); }},
    {BlendMode::kDifference, "difference",
     [](double s, double b, double a) { return Separable(std::fabs(s - b), b, a); }},
    {BlendMode::kOverlay, "overlay",
     [](double s, double b, double a) { return Separable(b <= 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b), b, a); }},
    {BlendMode::kHardLight, "hard-light",
     [](double s, double b, double a) { return Separable(s <= 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b), b, a); }},
    // The background's colour plus (or less) the object's, kept within 0 and 1.
    {BlendMode::kAdd, nullptr, [](double s, double b, double a) { return std::min(1.0, b + s * a); }},
    {BlendMode::kSubtract, nullptr, [](double s, double b, double a) { return std::max(0.0, b - s * a); }},
    // The background inverted where the object lies, by its alpha.
    {BlendMode::kInvert, nullptr, [](double, double b, double a) { return Separable(1 - b, b, a); }},
};

TEST(FramePainter, BlendModesCompositeAsTheirFormulasSay) {
  // Over a backdrop of dark, middling and light channels, a source of light,
  // dark and middling ones, opaque and half transparent.
  const Colour backdrop{40, 128, 220, 255};
  const Colour source{230, 30, 140, 255};
  for (const BlendCase& blend : kBlends) {
    for (const std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{128}}) {
      SCOPED_TRACE(std::string(blend.css ? blend.css : "") + " mode " + std::to_string(int(blend.mode)) + " alpha " +
                   std::to_string(alpha));
      test::MapCharacters c;
      c.shapes[1] = Rect(1, 0, 0, 20, 10, backdrop);
      c.shapes[2] = Rect(2, 10, 0, 30, 10, {source.r, source.g, source.b, alpha});
      DisplayObject top = Place(2, 2);
      top.blend_mode = blend.mode;
      const PaintedFrame f = Paint({Place(1, 1), top}, c, Options(30, 10));
      const double a = alpha / 255.0;
      const auto mix = [&](std::uint8_t s, std::uint8_t b) { return 255 * blend.channel(s / 255.0, b / 255.0, a); };
      EXPECT_TRUE(test::Near(At(f, 15, 5),
                             Opaque(mix(source.r, backdrop.r), mix(source.g, backdrop.g), mix(source.b, backdrop.b)),
                             1));
      EXPECT_EQ(At(f, 5, 5), Opaque(backdrop.r, backdrop.g, backdrop.b));
      // Over white, where only the stage lies beneath.
      EXPECT_TRUE(test::Near(At(f, 25, 5), Opaque(mix(source.r, 255), mix(source.g, 255), mix(source.b, 255)), 1));
    }
  }
}

TEST(FramePainter, SeparableBlendModesAgreeWithRsvgConvertsMixBlendMode) {
  QUARRIMO_NEED_RSVG();
  const test::TempDir dir;
  for (const BlendCase& blend : kBlends) {
    if (blend.css == nullptr) continue;
    SCOPED_TRACE(blend.css);
    // Bars of dark to light channels beneath a half-transparent band and an
    // opaque one of three colours: every branch of the mixing functions.
    test::MapCharacters c;
    std::vector<DisplayObject> objects;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"64\" height=\"32\">";
    for (int i = 0; i < 8; ++i) {
      const auto r = static_cast<std::uint8_t>(i * 36), g = static_cast<std::uint8_t>(255 - i * 36),
                 b = static_cast<std::uint8_t>(i * 97 % 256);
      const auto id = static_cast<std::uint16_t>(10 + i);
      c.shapes[id] = Rect(id, i * 8, 0, i * 8 + 8, 32, {r, g, b, 255});
      objects.push_back(Place(static_cast<std::uint16_t>(i + 1), id));
      svg << "<rect x=\"" << i * 8 << "\" width=\"8\" height=\"32\" fill=\"rgb(" << int(r) << "," << int(g) << ","
          << int(b) << ")\"/>";
    }
    c.shapes[2] = Rect(2, 0, 0, 64, 16, {250, 100, 10, 160});
    c.shapes[3] = Rect(3, 0, 16, 64, 32, {20, 180, 128, 255});
    DisplayObject top = Place(9, 2), bottom = Place(10, 3);
    top.blend_mode = bottom.blend_mode = blend.mode;
    objects.push_back(top);
    objects.push_back(bottom);
    const PaintedFrame ours = Paint(objects, c, Options(64, 32, std::nullopt));
    svg << "<rect width=\"64\" height=\"16\" fill=\"rgb(250,100,10)\" fill-opacity=\"" << 160 / 255.0
        << "\" style=\"mix-blend-mode:" << blend.css << "\"/>"
        << "<rect y=\"16\" width=\"64\" height=\"16\" fill=\"rgb(20,180,128)\" style=\"mix-blend-mode:" << blend.css
        << "\"/></svg>";
    const test::Picture theirs = test::Render(svg.str(), dir.path(), blend.css);
    ASSERT_TRUE(theirs.error.empty()) << theirs.error;
    const test::Difference d = test::Compare(ours.picture, test::Premultiplied(theirs));
    EXPECT_GT(d.inside_share, 0.5) << d;
    // rsvg-convert rounds its half-transparent band to premultiplied bytes
    // before it mixes: a unit or two.
    EXPECT_LE(d.worst_inside, 2) << d;
    EXPECT_LE(d.mean, 0.5) << d;
  }
}

TEST(FramePainter, AlphaAndEraseCutTheirParentsPicture) {
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 0, 0, 30, 10, {0, 0, 200, 255});
  c.shapes[2] = Rect(2, 10, 0, 40, 10, {0, 0, 0, 64});
  for (const BlendMode mode : {BlendMode::kAlpha, BlendMode::kErase}) {
    SCOPED_TRACE(int(mode));
    DisplayObject cut = Place(2, 2);
    cut.blend_mode = mode;
    // In a sprite (which is thereby painted apart) and on the main timeline,
    // whose picture lies over the stage's colour.
    for (const bool in_sprite : {true, false}) {
      const std::vector<DisplayObject> objects =
          in_sprite ? std::vector<DisplayObject>{Sprite(1, 9, {Place(1, 1), cut})} : std::vector{Place(1, 1), cut};
      const PaintedFrame f = Paint(objects, c, Options(50, 10, Colour{255, 255, 0, 255}));
      const double kept = mode == BlendMode::kAlpha ? 64 / 255.0 : 1 - 64 / 255.0;
      EXPECT_EQ(At(f, 5, 5), Opaque(0, 0, 200));
      EXPECT_TRUE(test::Near(At(f, 15, 5), Opaque(255 * (1 - kept), 255 * (1 - kept), 200 * kept), 1));
      // Where nothing of the parent lies, nothing to cut: the stage.
      EXPECT_EQ(At(f, 35, 5), Opaque(255, 255, 0));
      EXPECT_EQ(At(f, 45, 5), Opaque(255, 255, 0));
    }
  }
}

TEST(FramePainter, ALayerFadesAsOneWhereNormalSpritesFadeEachChild) {
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 0, 0, 20, 10, {255, 0, 0, 255});
  c.shapes[2] = Rect(2, 10, 0, 30, 10, {0, 0, 255, 255});
  for (const BlendMode mode : {BlendMode::kNormal, BlendMode::kLayer}) {
    DisplayObject sprite = Sprite(1, 9, {Place(1, 1), Place(2, 2)});
    sprite.blend_mode = mode;
    sprite.colour_transform = Multiply(1, 1, 1, 0.5);
    const PaintedFrame f = Paint({sprite}, c, Options(30, 10));
    const Rgba red = Opaque(255, 127.5, 127.5), blue = Opaque(127.5, 127.5, 255);
    EXPECT_TRUE(test::Near(At(f, 5, 5), red, 1));
    EXPECT_TRUE(test::Near(At(f, 25, 5), blue, 1));
    // Where blue lies over red: a layer shows its blue alone at half; each
    // child faded apart lets the red through.
    const Rgba overlap = mode == BlendMode::kLayer ? blue : Opaque(127.5, 63.75, 191.25);
    EXPECT_TRUE(test::Near(At(f, 15, 5), overlap, 1)) << "mode " << int(mode);
  }
}

// A layer holds only the pixels that its object can change: the object,
// what its filters reach beyond it (a blur's passes, a shadow's distance,
// cut at the frame's edge), the whole frame for a filter that paints where
// nothing is (a colour matrix that adds alpha). The frame is the one a
// layer of the whole frame makes: the object painted alone on a whole
// frame and filtered there.
TEST(FramePainter, LayersHoldWhatTheirObjectsFiltersReach) {
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 40, 30, 50, 38, {255, 0, 0, 255});
  c.shapes[2] = Rect(2, 0, 0, 6, 5, {0, 0, 255, 200});
  BlurFilter blur;
  blur.blur_x = 9 << 16;
  blur.blur_y = 5 << 16;
  blur.passes = 3;
  DropShadowFilter shadow;
  shadow.colour = {0, 0, 0, 255};
  shadow.blur_x = shadow.blur_y = 4 << 16;
  shadow.angle = 51472;  // 45 degrees
  shadow.distance = 15 << 16;
  shadow.strength = 256;
  shadow.flags.passes = 2;
  ColourMatrixFilter adds_alpha;
  for (int i = 0; i < 4; ++i) adds_alpha.matrix[i * 6] = 1;
  adds_alpha.matrix[19] = 60;
  struct Case {
    const char* what;
    std::uint16_t id;  // 0: a sprite that draws nothing
    std::vector<Filter> filters;
    bool in_sprite;
  };
  for (const Case& k : {Case{"blur", 1, {blur}, false}, Case{"shadow", 1, {shadow}, false},
                        Case{"blur, then a shadow, of a sprite", 1, {blur, shadow}, true},
                        Case{"blur at the frame's corner", 2, {blur}, false},
                        Case{"shadow at the corner", 2, {shadow}, true},
                        Case{"colour matrix adding alpha", 1, {adds_alpha}, false},
                        Case{"colour matrix adding alpha to a sprite of nothing", 0, {adds_alpha}, true}}) {
    SCOPED_TRACE(k.what);
    const std::vector<DisplayObject> drawn_alone =
        k.id == 0 ? std::vector<DisplayObject>{} : std::vector<DisplayObject>{Place(1, k.id)};
    DisplayObject object = k.in_sprite ? Sprite(1, 9, drawn_alone) : Place(1, k.id);
    object.filters = k.filters;
    const PaintedFrame f = Paint({object}, c, Options(90, 70, std::nullopt));
    PaintedFrame alone = Paint(drawn_alone, c, Options(90, 70, std::nullopt));
    std::size_t drawn = 0;
    for (std::size_t i = 3; i < alone.picture.rgba.size(); i += 4) drawn += alone.picture.rgba[i] != 0;
    ApplyFilters(alone.picture, k.filters, 1);
    EXPECT_EQ(f.picture.rgba, alone.picture.rgba);
    std::size_t reached = 0;
    for (std::size_t i = 3; i < f.picture.rgba.size(); i += 4) reached += f.picture.rgba[i] != 0;
    EXPECT_GT(reached, drawn + 20) << "beyond the object";
  }
}

// A mask stays open while one opened inside it is, past its own clip
// depth: its picture holds what those objects paint too.
TEST(FramePainter, AMaskHeldOpenByOneInsideItClipsAsLongAsThatOne) {
  test::MapCharacters c = MaskCharacters();
  const PaintedFrame f = Paint({Mask(1, 3, 2), Mask(2, 4, 5), Place(4, 1)}, c, Options(80, 10));
  const std::vector<Rgba> cells = {kWhite, kWhite, kWhite, kWhite, kRed, kRed, kWhite, kWhite};
  for (std::uint32_t cell = 0; cell < cells.size(); ++cell)
    EXPECT_EQ(At(f, cell * 10 + 5, 5), cells[cell]) << "cell " << cell;
}

// ---------------------------------------------------------------------------
// The budget, low quality

TEST(FramePainter, LayersAndMasksCountAgainstTheBudget) {
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 0, 0, 10, 10, {255, 0, 0, 255});
  FramePaintOptions o = Options(10, 10);
  o.max_pixels = 100;
  EXPECT_NO_THROW(Paint({Place(1, 1), Place(2, 1)}, c, o));
  DisplayObject blended = Place(2, 1);
  blended.blend_mode = BlendMode::kMultiply;
  EXPECT_THROW(Paint({Place(1, 1), blended}, c, o), PaintRefused);
  EXPECT_THROW(Paint({Mask(1, 1, 2), Place(2, 1)}, c, o), PaintRefused);
  o.max_pixels = 200;
  EXPECT_NO_THROW(Paint({Place(1, 1), blended}, c, o));
  o.max_pixels = 99;
  EXPECT_THROW(Paint({Place(1, 1)}, c, o), PaintRefused);
}

TEST(FramePainter, LowQualityPaintsWholePixelsWithoutSeams) {
  // Two triangles that share a diagonal, and a rectangle whose edges fall
  // inside pixels.
  test::MapCharacters c;
  ShapeStyles styles;
  styles.fills = {test::SolidFill(255, 0, 0), test::SolidFill(0, 0, 255)};
  test::ShapeWriter w(styles);
  w.Change(Point{0, 0}, 0, 1).LineTo({30 * kPx, 0}).LineTo({0, 30 * kPx}).LineTo({0, 0});
  w.Change(Point{30 * kPx, 0}, 0, 2).LineTo({30 * kPx, 30 * kPx}).LineTo({0, 30 * kPx});
  w.Change(std::nullopt, 2, 1).LineTo({30 * kPx, 0});
  DefineShapeRecord halves;
  halves.id = 1;
  halves.bounds = {0, 30 * kPx, 0, 30 * kPx};
  halves.shape = w.Done();
  c.shapes[1] = halves;
  DefineShapeRecord offset = Rect(2, 0, 0, 1, 1, {0, 160, 0, 255});
  offset.shape = test::ShapeWriter([] {
                   ShapeStyles s;
                   s.fills.push_back(test::SolidFill(0, 160, 0));
                   return s;
                 }())
                     .Change(Point{35 * kPx + 7, 3 * kPx + 13}, 0, 1)
                     .LineTo({45 * kPx + 9, 5 * kPx})
                     .LineTo({44 * kPx, 25 * kPx + 11})
                     .LineTo({35 * kPx + 7, 3 * kPx + 13})
                     .Done();
  c.shapes[2] = offset;
  for (const bool anti_aliased : {true, false}) {
    FramePaintOptions o = Options(50, 30);
    o.anti_aliased = anti_aliased;
    const PaintedFrame f = Paint({Place(1, 1), Place(2, 2)}, c, o);
    std::set<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < 30; ++y)
      for (std::uint32_t x = 0; x < 50; ++x) {
        const Rgba p = At(f, x, y);
        colours.insert(static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b));
        // No white shows through along the shared diagonal.
        if (x < 30) {
          EXPECT_FALSE(p.r == 255 && p.g == 255 && p.b == 255) << x << ", " << y;
        }
      }
    if (anti_aliased) {
      EXPECT_GT(colours.size(), 4u);
    } else {
      EXPECT_EQ(colours, (std::set<std::uint32_t>{0xFF0000, 0x0000FF, 0x00A000, 0xFFFFFF}));
    }
  }
}

// ---------------------------------------------------------------------------
// A real movie's mask

TEST(FramePainter, TheCorpusMaskClipsAsItsShapesSay) {
  QUARRIMO_REQUIRE_CORPUS();
  const std::filesystem::path path = test::CorpusDir() / "vector-clip-depth-mask.swf";
  std::ifstream in(path, std::ios::binary);
  OpenOptions open;
  open.first_version = 1;
  const OpenedMovie movie =
      OpenMovie(MovieBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), open);
  ASSERT_FALSE(movie.refusal);
  // The first frame's placements, and its shapes.
  test::MapCharacters c;
  DisplayList list;
  TagIterator tags(ByteView(movie.data->data(), movie.data->size()), movie.first_tag);
  for (TagStep step = tags.Next(); step.kind == TagStep::Kind::kTag; step = tags.Next()) {
    const Tag& tag = step.tag;
    if (tag.code == Code(TagCode::kShowFrame)) break;
    if (tag.code == Code(TagCode::kPlaceObject2)) {
      const PlaceObjectRecord p = ReadPlaceObject(tag);
      DisplayObject o = Place(p.depth, p.character_id.value_or(0));
      if (p.matrix) o.matrix = *p.matrix;
      o.clip_depth = p.clip_depth;
      list.objects.push_back(o);
      continue;
    }
    if (std::optional<VectorTagRecord> r = ReadVectorTag(tag))
      if (auto* shape = std::get_if<DefineShapeRecord>(&*r)) c.shapes[shape->id] = *shape;
  }
  ASSERT_EQ(list.objects.size(), 3u);
  ASSERT_TRUE(list.objects[0].clip_depth);
  const std::uint16_t clip = *list.objects[0].clip_depth;
  const FramePaintOptions o = Options(static_cast<std::uint32_t>(movie.header->stage.Width() / kPx),
                                      static_cast<std::uint32_t>(movie.header->stage.Height() / kPx));
  const PaintedFrame f = PaintFrame(list, c, nullptr, o);
  // Each shape painted alone: the mask's fills as its coverage, the others
  // as they would be drawn.
  std::vector<Bitmap> alone;
  for (const DisplayObject& object : list.objects)
    alone.push_back(PaintShape(ShapeEdgesOf(c.shapes.at(object.character).shape),
                               o.stage_to_pixels.After(AffineFrom(object.matrix)), o.width, o.height, nullptr,
                               PaintOptions{.max_pixels = o.max_pixels}));
  std::uint64_t inside = 0, outside = 0, unclipped = 0;
  for (std::uint32_t y = 0; y < o.height; ++y)
    for (std::uint32_t x = 0; x < o.width; ++x) {
      const int mask = PixelAt(alone[0], x, y).a;
      Rgba want = kWhite;
      bool certain = mask == 0 || mask == 255;
      for (std::size_t i = 1; i < alone.size(); ++i) {
        const Rgba p = PixelAt(alone[i], x, y);
        const bool clipped = list.objects[i].depth <= clip;
        if (p.a != 0 && p.a != 255) certain = false;
        if (p.a == 255 && (!clipped || mask == 255)) want = p;
        if (p.a == 255 && clipped) ++(mask == 255 ? inside : outside);
        if (p.a == 255 && !clipped) ++unclipped;
      }
      if (certain) {
        EXPECT_EQ(PixelAt(f.picture, x, y), want) << x << ", " << y;
      }
    }
  // The movie shows all three cases: a shape clipped in part, the part
  // masked away, a shape above the mask's reach.
  EXPECT_GT(inside, 0u);
  EXPECT_GT(outside, 0u);
  EXPECT_GT(unclipped, 0u);
}

}  // namespace
}  // namespace quarrimo
