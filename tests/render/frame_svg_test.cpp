// SPDX-License-Identifier: GPL-3.0-or-later
// Frames as SVG documents: each drawn by librsvg (rsvg-convert) without a
// word and matching the frame painter's picture of the same display list
// within the tolerance of the shapes' SVG documents (render_support.h's
// Compare), and read as XML by expat. First display lists built here, one
// for each thing a frame's document says its own way (a mask as a clip
// path, masks nested, each blend mode SVG has, a sprite's colour
// transform) or paints inside it (a filter, an add blend); then every frame
// of the real animated movies, as saving makes them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corpus.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/frame_choice.h"
#include "recording_front_end.h"
#include "render/frame_painter.h"
#include "render/frame_svg.h"
#include "render/painter.h"
#include "render_support.h"
#include "scene_support.h"
#include "temp_dir.h"
#include "vector_fixtures.h"

namespace quarrimo {
namespace {

// Builds small display lists from five rectangles and sends each down two paths: FrameSvgOf writes
// a document that rsvg-convert rasterises, PaintFrame paints the pixels directly, and
// CompareDrawings measures how far apart the two pictures are. The helpers take stage pixels and
// multiply them by kPx, so the cases read as pixel coordinates. Both paths need the same size,
// scale, background and pixel limit, or the comparison would measure the options instead of the
// drawing. The movie test compares the PNG and SVG items of one extraction, pairing them by their
// order in the catalogue.
constexpr std::int32_t kPx = 20;  // twips
constexpr std::uint32_t kStageWidth = 120, kStageHeight = 80;

// A rectangle in the stage's pixels, stroked `stroke` pixels wide in black
// when that is not 0.
DefineShapeRecord Rect(std::uint16_t id, int x0, int y0, int x1, int y1, Colour fill, int stroke = 0) {
  ShapeStyles styles;
  styles.fills.push_back(test::SolidFill(fill.r, fill.g, fill.b, fill.a));
  if (stroke > 0) {
    LineStyle line;
    line.width = static_cast<std::uint16_t>(stroke * kPx);
    line.colour = {0, 0, 0, 255};
    styles.lines.push_back(line);
  }
  DefineShapeRecord r;
  r.id = id;
  // The order is x from, x to, y from, y to. Half a stroke lies outside the path, but the bounds
  // grow by the whole width, which leaves room to spare: shape 1, 10 to 70 across with a stroke of
  // 2, gets 160 to 1440 twips, or 8 to 72 pixels.
  r.bounds = {x0 * kPx - stroke * kPx, x1 * kPx + stroke * kPx, y0 * kPx - stroke * kPx, y1 * kPx + stroke * kPx};
  test::ShapeWriter w(styles);
  // Style indices count from 1, and 0 means none. The path below runs right, down, left and up,
  // which is clockwise with y pointing down, so the inside is on its right, the side that fill
  // style 1 paints. Reversing the corners would call for fill style 0 instead.
  w.Change(Point{x0 * kPx, y0 * kPx}, 0, 1, stroke > 0 ? 1 : 0);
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

DisplayObject Mask(std::uint16_t depth, std::uint16_t id, std::uint16_t clip_depth) {
  DisplayObject o = Place(depth, id);
  o.clip_depth = clip_depth;
  return o;
}

DisplayObject Sprite(std::uint16_t depth, std::vector<DisplayObject> objects, double scale = 1, int dx = 0,
                     int dy = 0) {
  // Characters() has no entry 99; what the object shows travels with it in the list set below.
  DisplayObject o = Place(depth, 99);
  // The scale applies before the translation, so dx and dy are pixels of the parent, not of the
  // sprite: at scale 1.5 with dx -15, a point at x 20 lands at 20 * 1.5 - 15 = 15.
  o.matrix.scale_x = o.matrix.scale_y = static_cast<std::int32_t>(std::lround(scale * Matrix::kOne));
  o.matrix.translate_x = dx * kPx;
  o.matrix.translate_y = dy * kPx;
  auto list = std::make_shared<DisplayList>();
  list->objects = std::move(objects);
  o.sprite = std::move(list);
  return o;
}

DisplayObject Blended(DisplayObject o, BlendMode mode) {
  o.blend_mode = mode;
  return o;
}

ColourTransform Transform(double r, double g, double b, double a, int add_g = 0) {
  ColourTransform t;
  t.has_mult = true;
  // Multipliers are fixed point with 256 as 1, rounded to the nearest step: 0.5 gives 128 and 0.7
  // gives 179. The added green is in plain colour levels and is not scaled.
  t.mult_r = static_cast<std::int16_t>(std::lround(r * 256));
  t.mult_g = static_cast<std::int16_t>(std::lround(g * 256));
  t.mult_b = static_cast<std::int16_t>(std::lround(b * 256));
  t.mult_a = static_cast<std::int16_t>(std::lround(a * 256));
  t.has_add = add_g != 0;
  t.add_g = static_cast<std::int16_t>(add_g);
  return t;
}

test::MapCharacters Characters() {
  test::MapCharacters c;
  c.shapes[1] = Rect(1, 10, 10, 70, 50, {220, 30, 30, 255}, 2);
  // Translucent, so whatever lies beneath it also shows in the compared pixels.
  c.shapes[2] = Rect(2, 40, 30, 100, 70, {40, 160, 220, 200});
  // A mask's stroke, 10 pixels wide, is no part of what it lets through.
  c.shapes[3] = Rect(3, 30, 20, 60, 60, {0, 0, 0, 255}, 10);
  c.shapes[4] = Rect(4, 20, 25, 60, 40, {255, 255, 255, 40});
  c.shapes[5] = Rect(5, 0, 0, 120, 80, {30, 200, 90, 255});
  return c;
}

test::Picture Straight(Bitmap picture) {
  // CompareDrawings premultiplies both pictures itself. Pixels passed on already premultiplied
  // would be darkened twice: a level of 200 at alpha 128 would count as 50 instead of 100.
  ToStraightAlpha(picture);
  return test::Picture{picture.width, picture.height, std::move(picture.rgba), {}, {}};
}

TEST(FrameSvg, FixturesDrawnByLibrsvgMatchOurFrames) {
  QUARRIMO_NEED_RSVG();
  struct Case {
    std::string what;
    std::vector<DisplayObject> objects;
    std::string holds;  // what the document says it with
    std::optional<Colour> background = Colour{255, 255, 255, 255};
    double scale = 1;
  };
  // Two transforms that must combine from the inside out. Shape 2's green of 160 is halved and
  // raised by 40 to 120 by the inner one and kept by the outer; its alpha of 200 falls to about
  // 160, then to about 112. Shape 1 gets the outer transform alone.
  const DisplayObject tinted = [] {
    DisplayObject inner = Sprite(2, {Place(1, 2)});
    inner.colour_transform = Transform(1, 0.5, 1, 0.8, 40);
    DisplayObject outer = Sprite(1, {Place(1, 1), inner}, 1, 5, 5);
    outer.colour_transform = Transform(0.6, 1, 1, 0.7);
    return outer;
  }();
  const DisplayObject blurred = [] {
    DisplayObject shape = Place(1, 1);
    BlurFilter blur;
    // The blur is 16.16 fixed point, so this is 6 pixels each way.
    blur.blur_x = blur.blur_y = 6 << 16;
    blur.passes = 2;
    shape.filters.push_back(blur);
    return Sprite(2, {shape}, 0.75, 20, 10);
  }();
  // Shape 4 spans 20 to 60 by 25 to 40, so scaled and moved it covers 15 to 75 by 17.5 to 40.
  // Within the outer mask's 30 to 60 by 20 to 60, that leaves 30 to 60 by 20 to 40 for the object
  // at depth 4.
  DisplayObject inner_mask = Sprite(3, {Place(1, 4)}, 1.5, -15, -20);
  inner_mask.clip_depth = 5;
  std::vector<Case> cases = {
      {"a mask", {Place(1, 2), Mask(2, 3, 3), Place(3, 1), Place(4, 4)}, "<clipPath"},
      {"a mask at twice the size", {Place(1, 2), Mask(2, 3, 3), Place(3, 1)}, "<clipPath", Colour{0, 0, 0, 255}, 2},
      // An inner mask, a sprite moved and scaled, clips within the outer
      // one; what lies above the inner's clip depth is clipped by the outer
      // alone.
      {"nested masks",
       {Place(1, 5), Mask(2, 3, 6), inner_mask, Place(4, 1), Place(6, 2), Place(7, 4)},
       "<clipPath"},
      {"a sprite's colour transform over its own", {tinted}, "<g"},
      {"a filter, in a sprite moved and scaled", {Place(1, 2), blurred}, "<image"},
      // Over black, as add draws over nothing else.
      {"an add blend", {Sprite(1, {Blended(Place(1, 2), BlendMode::kAdd)}, 1, -20, 0)}, "<image",
       Colour{0, 0, 0, 255}},
  };
  // The upper rectangle, moved by -10 and -5, covers 30 to 90 by 25 to 65. It overlaps shape 1 in
  // part and the white background elsewhere, so each mode is tried against two backdrops.
  for (const BlendMode mode : {BlendMode::kMultiply, BlendMode::kScreen, BlendMode::kLighten, BlendMode::kDarken,
                               BlendMode::kDifference, BlendMode::kOverlay, BlendMode::kHardLight}) {
    cases.push_back({"blend mode " + std::to_string(static_cast<int>(mode)),
                     {Place(1, 1), Blended(Sprite(2, {Place(1, 2)}, 1, -10, -5), mode)},
                     "mix-blend-mode"});
  }
  test::MapCharacters characters = Characters();
  const test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayList list;
    list.objects = c.objects;
    const auto width = static_cast<std::uint32_t>(kStageWidth * c.scale);
    const auto height = static_cast<std::uint32_t>(kStageHeight * c.scale);
    FramePaintOptions paint;
    paint.width = width;
    paint.height = height;
    // From twips to output pixels: 0.05 at scale 1 and 0.1 at scale 2.
    paint.stage_to_pixels = Affine::Scale(c.scale / kPx, c.scale / kPx);
    paint.background = c.background;
    paint.max_pixels = std::uint64_t{1} << 24;
    paint.scale = c.scale;
    FrameSvgOptions options;
    options.stage = {0, static_cast<std::int32_t>(kStageWidth) * kPx, 0, static_cast<std::int32_t>(kStageHeight) * kPx};
    options.width = width;
    options.height = height;
    options.scale = c.scale;
    options.background = c.background;
    options.max_pixels = paint.max_pixels;
    const FrameSvg svg = FrameSvgOf(list, characters, nullptr, options);
    EXPECT_TRUE(svg.notes.empty());
    // The viewBox stays in stage pixels whatever the scale; at twice the size only the drawn width
    // and height become 240 and 160.
    EXPECT_TRUE(test::WellFormedSvg(svg.document, "0 0 120 80"));
    EXPECT_NE(svg.document.find(c.holds), std::string::npos) << svg.document;
    // An embedded image is expected just where the case looks for one. The other cases must be
    // said in SVG's own terms, so falling back to pixels fails here even if the picture matches.
    EXPECT_EQ(svg.rasterised != 0, c.holds == "<image");
    const test::Picture ours = Straight(PaintFrame(list, characters, nullptr, paint).picture);
    const test::Picture theirs = test::Render(svg.document, dir.path(), "frame");
    ASSERT_TRUE(theirs.error.empty()) << theirs.error;
    EXPECT_EQ(theirs.warnings, "");
    // CompareDrawings looks only at the area both pictures share, so a wrong size has to stop the
    // test here or it could pass unseen.
    ASSERT_EQ(theirs.width, width);
    ASSERT_EQ(theirs.height, height);
    const test::DrawingDifference d = test::CompareDrawings(ours, theirs);
    EXPECT_TRUE(d.Within()) << "mean " << d.mean << ", far " << d.far_share << "\n" << svg.document;
  }
}

TEST(FrameSvg, WhatItCannotDrawIsNotedAsTheFramePainterNotesIt) {
  test::MapCharacters characters = Characters();
  characters.others.insert(7);
  DisplayList list;
  // Three objects that cannot be drawn: an id that is nowhere, an id known only as some other kind
  // of character, and a mask whose shape is missing. The last object is an ordinary shape at the
  // depth that mask covers.
  list.objects = {Place(1, 77), Place(2, 7), Mask(3, 78, 4), Place(4, 1)};
  FrameSvgOptions options;
  options.stage = {0, 100 * kPx, 0, 100 * kPx};
  options.width = options.height = 100;
  options.max_pixels = 1 << 20;
  const FrameSvg svg = FrameSvgOf(list, characters, nullptr, options);
  EXPECT_TRUE(test::WellFormedSvg(svg.document, "0 0 100 100"));
  FramePaintOptions paint;
  paint.width = paint.height = 100;
  paint.stage_to_pixels = Affine::Scale(1.0 / kPx, 1.0 / kPx);
  paint.max_pixels = 1 << 20;
  EXPECT_EQ(svg.notes, PaintFrame(list, characters, nullptr, paint).notes);
  // Equal lists alone would also pass if both were empty, so the count is checked too.
  EXPECT_EQ(svg.notes.size(), 3u);
}

// One movie a case, for the runner to draw them side by side.
class FrameSvgCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameSvgCorpus, EveryFrameDrawnByLibrsvgMatchesItsPng) {
  QUARRIMO_REQUIRE_CORPUS();
  QUARRIMO_NEED_RSVG();
  const std::string name = GetParam();
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
  SwfExtractor extractor(catalogue, ui, Limits{}, ExtractMode::kAllMedia);
  FrameRequest request{*ParseFrameList("all")};
  // Adds an SVG item after each frame's PNG, hence two items a frame below.
  request.svg = true;
  extractor.SetFrames(request);
  ItemFamilies frames;
  frames.set(static_cast<std::size_t>(ItemFamily::kFrames));
  // With the other families left out, the catalogue holds frames alone, and the count and the
  // pairing by index can be relied on. Both settings must be made before ExtractSwf runs.
  extractor.SetFamilies(frames);
  ASSERT_TRUE(extractor.ExtractSwf(test::CorpusDir() / name));
  const auto& items = catalogue.ResourceItems();
  ASSERT_EQ(items.size(), 2 * std::size_t{extractor.Header()->frame_count});
  const test::TempDir dir;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const Item& png = items[i];
    const Item& svg = items[i + 1];
    // Frames are numbered from 1: items 0 and 1 are frame 1, items 2 and 3 are frame 2.
    const std::string frame = "frames/" + std::to_string(i / 2 + 1);
    ASSERT_EQ(png.line, frame + ".PNG");
    ASSERT_EQ(svg.line, frame + ".SVG");
    EXPECT_EQ(svg.Kind(), "svg");
    EXPECT_EQ(FamilyOf(svg), ItemFamily::kFrames);
    const Bytes png_bytes = png.bytes.MakeWithoutKeeping();
    const std::filesystem::path file = dir.path() / "ours.png";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ReadPng opens it. Its name must differ from the "frame" that Render uses for its own files
    // in the same directory.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png_bytes.data()), static_cast<std::streamsize>(png_bytes.size()));
    const test::Picture ours = test::ReadPng(file);
    ASSERT_TRUE(ours.error.empty()) << ours.error;
    const Bytes svg_bytes = svg.bytes.MakeWithoutKeeping();
    const std::string document(svg_bytes.begin(), svg_bytes.end());
    // The empty string skips the viewBox comparison, as the stage differs from movie to movie.
    EXPECT_TRUE(test::WellFormedSvg(document, "")) << svg.line;
    const test::Picture theirs = test::Render(document, dir.path(), "frame");
    ASSERT_TRUE(theirs.error.empty()) << svg.line << ": " << theirs.error;
    EXPECT_EQ(theirs.warnings, "") << svg.line;
    ASSERT_EQ(theirs.width, ours.width) << svg.line;
    ASSERT_EQ(theirs.height, ours.height) << svg.line;
    const test::DrawingDifference d = test::CompareDrawings(ours, theirs);
    EXPECT_TRUE(d.Within()) << svg.line << ": mean " << d.mean << ", far " << d.far_share;
  }
  EXPECT_TRUE(ui.problems.empty()) << ui.problems.size();
}

// GoogleTest names these cases by their position in the list, so inserting a movie anywhere but at
// the end renumbers those after it.
INSTANTIATE_TEST_SUITE_P(AnimatedMovies, FrameSvgCorpus,
                         ::testing::Values("vector-colour-transform-tween-20-frames.swf",
                                           "vector-gradient-morph-60-frames.swf", "vector-morph-shape-25-frames.swf",
                                           "vector-159-bitmap-fill-shapes-160-frames.swf",
                                           "vector-206-frames-text.swf", "vector-clip-depth-mask.swf"));

}  // namespace
}  // namespace quarrimo
