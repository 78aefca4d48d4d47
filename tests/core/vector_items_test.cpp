// SPDX-License-Identifier: GPL-3.0-or-later
// Full mode's vector items: what is listed for each vector tag and in which
// order, their facts, what --kinds and --scale change, and the pictures of
// shapes read back by libpng: a rectangle exact to the pixel, and fills
// that share an edge leaving no pixel of the background through it.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/vector_handlers.h"
#include "png_pixels.h"
#include "recording_front_end.h"
#include "swf_builder.h"
#include "vector_fixtures.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::SwfBuilder;
using test::U16;
using test::U32;
using test::U8;

struct Opened {
  bool ok = false;
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
  const Item& Named(const std::string& line) const {
    for (const Item& item : catalogue.ResourceItems())
      if (item.line == line) return item;
    throw std::runtime_error("no item " + line);
  }
};

std::unique_ptr<Opened> Open(const Bytes& file, ExtractMode mode = ExtractMode::kAllMedia,
                             ItemFamilies families = AllFamilies(), double scale = 1) {
  auto o = std::make_unique<Opened>();
  SwfExtractor extractor(o->catalogue, o->ui, Limits{}, mode);
  extractor.SetFamilies(families);
  extractor.SetScale(scale);
  o->ok = extractor.ExtractSwfFromBytes(file);
  return o;
}



Bytes Sound(std::uint16_t id) { return Concat({U16(id), U8(0x2E), U32(10), Bytes(8, 0x11)}); }
Bytes Sprite(std::uint16_t id, const Bytes& tags) { return Concat({U16(id), U16(1), tags, U16(0)}); }

// One movie of every vector tag with items, among sounds, with a shape
// inside a sprite and a DefineFontInfo after its font.
Bytes EveryVectorTag() {
  return SwfBuilder()
      .Tag(14, Sound(1))
      .Tag(2, test::RectangleShape(3, 210, 100, {255, 0, 0}))
      .Tag(46, test::MorphSquareBody(4, 200, 400))
      .Tag(48, test::Font2Body(5, "Quarrimo Sans", 2))
      .Tag(10, test::Font1Body(6, 3))
      .Tag(39, Sprite(20, test::TagBytes(22, test::RectangleShape(7, 40, 40, {0, 255, 0}))))
      .Tag(13, test::FontInfoBody(6, "Old Font", 3))
      .Tag(48, test::Font2Body(8, "Device", 0))
      .Tag(91, Concat({U16(9), U8(0), test::Text("Four"), U8(0)}))
      .Tag(14, Sound(2))
      .End()
      .Fws();
}

TEST(VectorItems, FullModeListsEveryVectorObjectInTagOrderWithItsFacts) {
  const auto o = Open(EveryVectorTag());
  ASSERT_TRUE(o->ok);
  EXPECT_TRUE(o->ui.problems.empty()) << o->ui.problems.size();
  EXPECT_EQ(o->ui.lines, (std::vector<std::string>{"1.MP3", "3.SVG", "3.shape.PNG", "4.start.SVG", "4.start.PNG",
                                                   "4.end.SVG", "4.end.PNG", "5.TTF", "5.glyphs.SVG", "6.TTF",
                                                   "6.glyphs.SVG", "7.SVG", "7.shape.PNG", "8 Device", "9 Four",
                                                   "2.MP3"}));
  struct Want {
    std::string line;
    ItemKind kind;
    std::optional<std::uint32_t> width, height, glyphs;
    std::optional<std::string> name;
  };
  const Want wants[] = {
      // 210 twips are 10.5 pixels: rounded up.
      {"3.SVG", ItemKind::kSvg, 11, 5, std::nullopt, std::nullopt},
      {"3.shape.PNG", ItemKind::kPng, 11, 5, std::nullopt, std::nullopt},
      {"4.start.SVG", ItemKind::kSvg, 10, 10, std::nullopt, std::nullopt},
      {"4.end.PNG", ItemKind::kPng, 20, 20, std::nullopt, std::nullopt},
      {"5.TTF", ItemKind::kTtf, std::nullopt, std::nullopt, 2, "Quarrimo Sans"},
      {"5.glyphs.SVG", ItemKind::kSvg, std::nullopt, std::nullopt, 2, "Quarrimo Sans"},
      // The DefineFontInfo comes after the font: the listing does not know its name yet.
      {"6.TTF", ItemKind::kTtf, std::nullopt, std::nullopt, 3, std::nullopt},
      {"8 Device", ItemKind::kNone, std::nullopt, std::nullopt, 0, "Device"},
      {"9 Four", ItemKind::kNone, std::nullopt, std::nullopt, std::nullopt, "Four"},
  };
  for (const Want& want : wants) {
    SCOPED_TRACE(want.line);
    const Item& item = o->Named(want.line);
    EXPECT_EQ(item.kind, want.kind);
    EXPECT_EQ(item.facts.width, want.width);
    EXPECT_EQ(item.facts.height, want.height);
    EXPECT_EQ(item.facts.glyphs, want.glyphs);
    EXPECT_EQ(item.facts.name, want.name);
    // Nothing is drawn or written while listing.
    EXPECT_TRUE(item.bytes.Deferred() || item.kind == ItemKind::kNone);
    EXPECT_FALSE(item.Saveable() && item.bytes.Size() == 0);
  }
  EXPECT_EQ(FamilyOf(o->Named("3.shape.PNG")), ItemFamily::kShapes);
  EXPECT_EQ(FamilyOf(o->Named("8 Device")), ItemFamily::kFonts);
  // Each made file is what its kind says.
  const auto starts = [](const Item& item, std::string_view head) {
    const ByteView bytes = item.bytes.Contiguous();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), head.size())) == head;
  };
  EXPECT_TRUE(starts(o->Named("3.SVG"), "<?xml") || starts(o->Named("3.SVG"), "<svg"));
  EXPECT_TRUE(starts(o->Named("4.end.PNG"), "\x89PNG"));
  EXPECT_TRUE(starts(o->Named("5.TTF"), std::string_view("\0\1\0\0", 4)));
}

TEST(VectorItems, TheDefaultModeListsNoneOfThem) {
  const auto o = Open(EveryVectorTag(), ExtractMode::kDefault);
  EXPECT_EQ(o->ui.lines, (std::vector<std::string>{"1.MP3", "2.MP3"}));
}

TEST(VectorItems, KindsChooseTheFamiliesListedAndTheirProblems) {
  // A shape cut short beside the sounds: its problem is a shape's.
  const Bytes movie =
      SwfBuilder().Tag(14, Sound(1)).Tag(2, U8(3)).Tag(2, test::RectangleShape(3, 20, 20, {})).End().Fws();
  struct Case {
    std::string kinds;
    std::vector<std::string> lines;
    std::size_t problems;
  };
  const std::vector<Case> cases = {
      {"all", {"1.MP3", "3.SVG", "3.shape.PNG"}, 1},
      {"shapes", {"3.SVG", "3.shape.PNG"}, 1},
      {"sounds", {"1.MP3"}, 0},
      {"pictures,fonts,texts,buttons", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds);
    ItemFamilies families;
    for (std::size_t i = 0; i < kItemFamilies; ++i) {
      const std::string name(FamilyName(static_cast<ItemFamily>(i)));
      if (c.kinds == "all" || ("," + c.kinds + ",").find("," + name + ",") != std::string::npos) families.set(i);
    }
    const auto o = Open(movie, ExtractMode::kAllMedia, families);
    EXPECT_EQ(o->ui.lines, c.lines);
    EXPECT_EQ(o->ui.problems.size(), c.problems);
  }
}

// The picture covers the bounds exactly: 10 × 5 pixels of opaque red at
// scale 1 and 20 × 10 at scale 2, 2.5 × 1.25 rounded up to 3 × 2 at 0.25.
TEST(VectorItems, APictureCoversItsBoundsAtTheScaleAsked) {
  const Bytes movie = SwfBuilder().Tag(2, test::RectangleShape(3, 200, 100, {255, 0, 0})).End().Fws();
  struct Case {
    double scale;
    std::uint32_t width, height;
    bool every_pixel_full;
  };
  for (const Case c : {Case{1, 10, 5, true}, Case{2, 20, 10, true}, Case{0.25, 3, 2, false}}) {
    SCOPED_TRACE(c.scale);
    const auto o = Open(movie, ExtractMode::kAllMedia, AllFamilies(), c.scale);
    const Item& item = o->Named("3.shape.PNG");
    EXPECT_EQ(item.facts.width, c.width);
    EXPECT_EQ(item.facts.height, c.height);
    const test::PngPixels picture = test::ReadPngPixels(item.bytes.Contiguous());
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.At(0, 0)[0], 255);
    EXPECT_EQ(picture.At(0, 0)[3], 255);
    if (c.every_pixel_full) {
      for (std::uint32_t y = 0; y < c.height; ++y)
        for (std::uint32_t x = 0; x < c.width; ++x) ASSERT_EQ(picture.At(x, y)[3], 255) << x << ", " << y;
    }
  }
}

// Two fills meeting along the diagonal of a square, one edge with both (as
// authoring tools write them) or two outlines sharing it: every pixel of
// the square is covered, none shows the transparent background through the
// diagonal, and the pixels the diagonal crosses mix red and blue.
TEST(VectorItems, FillsSharingAnEdgeLeaveNoSeam) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "fill0 and fill1 on one edge" : "two outlines");
    const auto o = Open(SwfBuilder().Tag(2, test::DiagonalSquare(3, 400, shared)).End().Fws());
    const test::PngPixels picture = test::ReadPngPixels(o->Named("3.shape.PNG").bytes.Contiguous());
    ASSERT_EQ(picture.width, 20u);
    ASSERT_EQ(picture.height, 20u);
    for (std::uint32_t y = 0; y < 20; ++y)
      for (std::uint32_t x = 0; x < 20; ++x) ASSERT_EQ(picture.At(x, y)[3], 255) << x << ", " << y;
    const std::uint8_t* on_diagonal = picture.At(7, 7);
    EXPECT_GT(on_diagonal[0], 60);
    EXPECT_GT(on_diagonal[2], 60);
    EXPECT_EQ(picture.At(15, 2)[0], 255);  // above the diagonal: fill 1
    EXPECT_EQ(picture.At(2, 15)[2], 255);  // below it: fill 2
  }
}

// The window paints an SVG item without making its document, smaller when
// it would not fit.
TEST(VectorItems, AnSvgItemPaintsItselfForThePreview) {
  const auto o = Open(SwfBuilder().Tag(2, test::RectangleShape(3, 4000, 2000, {0, 0, 255})).End().Fws());
  const Item& item = o->Named("3.SVG");
  const auto* recipe = dynamic_cast<const PictureRecipe*>(item.bytes.Recipe());
  ASSERT_NE(recipe, nullptr);
  const Bitmap whole = recipe->Picture(1000);
  EXPECT_EQ(whole.width, 200u);
  EXPECT_EQ(whole.height, 100u);
  const Bitmap fitted = recipe->Picture(50);
  EXPECT_EQ(fitted.width, 50u);
  EXPECT_EQ(fitted.height, 25u);
  EXPECT_EQ(fitted.rgba[2], 255);
  EXPECT_TRUE(item.bytes.Deferred());
}

}  // namespace
}  // namespace quarrimo
