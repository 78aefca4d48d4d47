// SPDX-License-Identifier: GPL-3.0-or-later
// Texts drawn with a hand-built font: a DefineText2's glyphs where their
// records put them (pen, advances, heights from the em square of 1024 and
// of DefineFont3's 20480, colours, the text's matrix), checked at chosen
// pixels of the painter's picture and of rsvg-convert's drawing of our SVG,
// and the two pictures against each other; the text's characters through
// the fonts' code tables; an edit text's content and its simple drawing.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "render/scene.h"
#include "render/text_scene.h"
#include "render_support.h"
#include "scene_support.h"
#include "swf/tag.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

using test::GlyphRun;
using test::Near;
using test::PixelAt;
using test::Rgba;
using test::ShapeWriter;

constexpr std::int32_t T(double px) { return static_cast<std::int32_t>(px * 20); }

// A glyph's outline: rectangles (font units, y up being negative), the
// first the outside and the rest holes, all with the glyph's one fill.
Shape Glyph(std::vector<std::array<std::int32_t, 4>> boxes) {
  ShapeWriter w;
  bool first = true;
  for (const auto& [x0, y0, x1, y1] : boxes) {
    if (first) w.Change(std::nullopt, 0, 1);
    first = false;
    w.Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  return w.Done();
}

// Four glyphs on the em square of 1024 (DefineFont2) or 20 times that
// (DefineFont3): a bar "I" 800 wide and 1200 tall on the baseline, a space
// without an outline, an "O" (the bar with a hole) and a small square whose
// code is 0.
DefineFont2Record Font(std::uint16_t id, std::uint8_t version) {
  const std::int32_t k = version == 3 ? 20 : 1;
  DefineFont2Record f;
  f.id = id;
  f.version = version;
  f.glyphs = {Glyph({{0, -1200 * k, 800 * k, 0}}), Glyph({}),
              Glyph({{0, -1200 * k, 800 * k, 0}, {200 * k, -1000 * k, 600 * k, -200 * k}}),
              Glyph({{0, -400 * k, 400 * k, 0}})};
  f.codes = {'I', ' ', 'O', 0};
  FontLayout layout;
  layout.ascent = static_cast<std::uint16_t>(1200 * k);
  layout.descent = static_cast<std::uint16_t>(200 * k);
  layout.advances = {static_cast<std::int16_t>(960 * k), static_cast<std::int16_t>(320 * k),
                     static_cast<std::int16_t>(960 * k), static_cast<std::int16_t>(480 * k)};
  f.layout = layout;
  return f;
}

class Texts : public ::testing::Test {
 protected:
  void SetUp() override {
    characters_.fonts2[1] = Font(1, 2);
    characters_.fonts2[2] = Font(2, 3);
  }

  DefineTextRecord Text(int version, const TwipsRect& bounds, const test::MatrixFields& matrix,
                        const std::vector<GlyphRun>& runs) {
    bodies_.push_back(test::TextBody(9, version, bounds, matrix, runs));
    return ReadDefineText(Tag{static_cast<std::uint16_t>(version == 2 ? 33 : 11), 0, ByteView(bodies_.back())});
  }

  // The scene painted and drawn by rsvg-convert from our SVG, over `view`,
  // each checked against the other.
  std::pair<Bitmap, Bitmap> Pictures(const Scene& scene, const TwipsRect& view) {
    const std::string svg = SceneSvg(scene, view, nullptr, 10);
    EXPECT_TRUE(test::WellFormedSvg(svg, ""));
    EXPECT_TRUE(test::IdsUnique(svg));
    const test::Picture r = test::Render(svg, dir_.path(), "text" + std::to_string(++drawn_));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.warnings, "");
    Bitmap painted = PaintScene(scene, view, 1, nullptr, 1 << 24);
    Bitmap rendered = test::Premultiplied(r);
    const test::Difference d = test::Compare(painted, rendered);
    EXPECT_LE(d.worst_inside, 1) << d;
    EXPECT_LE(d.mean, 1.0) << d;
    return {std::move(painted), std::move(rendered)};
  }

  test::MapCharacters characters_;
  std::vector<Bytes> bodies_;
  test::TempDir dir_{"quarrimo-text-"};
  int drawn_ = 0;
};

const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};

TEST_F(Texts, GlyphsWhereTheirRecordsPutThem) {
  QUARRIMO_NEED_RSVG();
  // Moved by (20, 10) px. The first line at y = 40 px, 256 twips tall (half
  // the em square): an I, a space, an O, a glyph the font lacks (skipped
  // without moving the pen) and the small square. The second line, its pen
  // going on from the first, in the DefineFont3 at the same height, in
  // translucent blue.
  const DefineTextRecord text =
      Text(2, {0, T(160), 0, T(100)}, {.tx = T(20), .ty = T(10)},
           {{.font = 1, .height = 512, .colour = Colour{255, 0, 0, 255}, .y = T(40),
             .glyphs = {{0, T(30)}, {1, T(10)}, {2, T(30)}, {7, T(50)}, {3, T(25)}}},
            {.font = 2, .height = 512, .colour = Colour{0, 0, 255, 128}, .y = T(80), .glyphs = {{0, T(30)}}}});
  const Scene scene = TextSceneOf(text, characters_);
  EXPECT_EQ(scene.notes, (std::vector<SceneNote>{{SceneNoteKind::kMissingGlyph, 1, 7, 1}}));
  EXPECT_EQ(scene.characters.size(), 4u);  // the space has no outline
  // I: 20..40 × 20..50 px; O: 60..80, its hole 65..75 × 25..45; the square
  // 90..100 × 40..50; the blue I from x = 115 (the pen at 95 px), 60..90.
  EXPECT_EQ(SceneBounds(scene), (TwipsRect{T(20), T(135), T(20), T(90)}));

  const auto [painted, rendered] = Pictures(scene, text.bounds);
  const Rgba blue_half{0, 0, 128, 128};
  struct Spot {
    std::uint32_t x, y;
    Rgba want;
  };
  for (const Spot& s : {Spot{30, 35, kRed}, {21, 21, kRed}, {39, 49, kRed}, {19, 35, kClear}, {30, 51, kClear},
                        {50, 35, kClear}, {62, 35, kRed}, {70, 35, kClear}, {78, 48, kRed}, {95, 45, kRed},
                        {95, 35, kClear}, {105, 45, kClear}, {125, 75, blue_half}, {116, 61, blue_half},
                        {113, 75, kClear}, {30, 75, kClear}}) {
    SCOPED_TRACE(::testing::Message() << "at (" << s.x << ", " << s.y << ")");
    EXPECT_TRUE(Near(PixelAt(painted, s.x, s.y), s.want, 1));
    EXPECT_TRUE(Near(PixelAt(rendered, s.x, s.y), s.want, 1));
  }
}

TEST_F(Texts, TheTextsMatrixAndAMissingFont) {
  // Doubled and moved: the I of 256 twips becomes 40 × 60 px. A record in a
  // font the movie lacks draws nothing, and is noted once for its glyphs.
  const DefineTextRecord text =
      Text(1, {0, T(100), 0, T(100)}, {.scale = std::pair{2 << 16, 2 << 16}, .tx = T(10), .ty = T(5)},
           {{.font = 1, .height = 512, .colour = Colour{255, 0, 0, 255}, .y = T(40), .glyphs = {{0, T(30)}}},
            {.font = 5, .height = 512, .glyphs = {{0, T(30)}, {2, T(30)}}}});
  const Scene scene = TextSceneOf(text, characters_);
  EXPECT_EQ(scene.notes, (std::vector<SceneNote>{{SceneNoteKind::kMissingFont, 5, 0, 1}}));
  // The bar's 400 × 600 twips doubled, from (0, 200) then moved: 10..50 ×
  // 25..85 px.
  EXPECT_EQ(SceneBounds(scene), (TwipsRect{T(10), T(50), T(25), T(85)}));
  const Bitmap p = PaintScene(scene, text.bounds, 1, nullptr, 1 << 20);
  EXPECT_TRUE(Near(PixelAt(p, 11, 26), kRed, 1));
  EXPECT_TRUE(Near(PixelAt(p, 49, 84), kRed, 1));
  EXPECT_TRUE(Near(PixelAt(p, 30, 86), kClear, 1));
  EXPECT_TRUE(Near(PixelAt(p, 51, 70), kClear, 1));
}

TEST_F(Texts, TheirCharactersThroughTheCodeTables) {
  DefineFontRecord old_font;
  old_font.id = 3;
  old_font.glyphs = {Glyph({{0, -100, 100, 0}}), Glyph({{0, -100, 100, 0}})};
  characters_.fonts[3] = old_font;
  DefineFontInfoRecord info;
  info.font_id = 3;
  info.codes = {'h', 'i'};
  characters_.font_infos[3] = info;
  characters_.fonts[4] = old_font;  // without its info: no codes
  DefineFont2Record wide = Font(6, 3);
  wide.codes = {0xE9, 0x4E2D, 0xD800, 'x'};
  characters_.fonts2[6] = wide;

  struct Case {
    const char* what;
    std::vector<GlyphRun> runs;
    std::string want;
    std::uint64_t without_code;
    std::vector<SceneNote> notes;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"codes, a glyph past the font and a code of 0; a new line",
       {{.font = 1, .height = 512, .y = 100, .glyphs = {{0, 1}, {1, 1}, {2, 1}, {9, 1}, {3, 1}}},
        {.font = 2, .height = 512, .y = 400, .glyphs = {{0, 1}}}},
       "I O" + fffd + fffd + "\nI", 2, {}},
      {"a DefineFont's codes from its DefineFontInfo", {{.font = 3, .height = 100, .glyphs = {{0, 1}, {1, 1}}}},
       "hi", 0, {}},
      {"a DefineFont without its info", {{.font = 4, .height = 100, .glyphs = {{0, 1}, {1, 1}}}}, fffd + fffd, 2,
       {}},
      {"a font the movie lacks", {{.font = 5, .height = 100, .glyphs = {{0, 1}}}}, fffd, 1,
       {{SceneNoteKind::kMissingFont, 5, 0, 1}}},
      {"codes past ASCII, and half a surrogate pair",
       {{.font = 6, .height = 100, .glyphs = {{0, 1}, {1, 1}, {2, 1}, {3, 1}}}}, "\xC3\xA9\xE4\xB8\xAD" + fffd + "x",
       1, {}},
      {"the same line restated, and moved along it: no line break",
       {{.font = 1, .height = 512, .y = 100, .glyphs = {{0, 1}}},
        {.y = 100, .glyphs = {{2, 1}}},
        {.x = 900, .glyphs = {{0, 1}}},
        {.font = 3, .height = 100, .glyphs = {{1, 1}}}},
       "IOIi", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextString s = TextStringOf(Text(1, {0, 100, 0, 100}, {}, c.runs), characters_);
    EXPECT_EQ(s.text, c.want);
    EXPECT_EQ(s.glyphs_without_code, c.without_code);
    EXPECT_EQ(s.notes, c.notes);
  }
}

DefineEditTextRecord EditText(std::string text, bool html = false) {
  static std::deque<std::string> texts;  // the bytes the records view, never moved
  texts.push_back(std::move(text));
  DefineEditTextRecord e;
  e.id = 20;
  e.bounds = {0, T(60), 0, T(80)};
  e.use_outlines = true;
  e.html = html;
  e.font_id = 1;
  e.height = 512;
  e.colour = Colour{0, 160, 0, 255};
  e.layout = EditTextLayout{.leading = T(2)};
  e.initial_text = ByteView(reinterpret_cast<const std::uint8_t*>(texts.back().data()), texts.back().size());
  return e;
}

TEST_F(Texts, AnEditTextsContentAsItHoldsIt) {
  EXPECT_EQ(EditTextContentOf(EditText("<p>I</p>", true)).text, "<p>I</p>");
  EXPECT_TRUE(EditTextContentOf(EditText("<p>I</p>", true)).html);
  EXPECT_EQ(EditTextContentOf(EditText("caf\xC3\xA9")).text, "caf\xC3\xA9");
  EXPECT_EQ(EditTextContentOf(EditText("caf\xE9")).text, "caf\xC3\xA9");  // not UTF-8: Latin-1
  struct Case {
    const char* html;
    const char* plain;
  };
  for (const Case& c : {Case{"<p align=\"left\"><font face=\"Arial\">one</font></p><p>two</p>", "one\ntwo"},
                        {"a<br>b<BR/>c", "a\nb\nc"},
                        {"&lt;&amp;&gt;&quot;&apos;&#233;&#x4E2D;", "<&>\"'\xC3\xA9\xE4\xB8\xAD"},
                        {"&bogus; & &#xD800;", "&bogus; & &#xD800;"},
                        {"<p></p><p>x</p>", "\nx"}}) {  // an empty paragraph is an empty line
    SCOPED_TRACE(c.html);
    EXPECT_EQ(PlainTextOf({c.html, true}), c.plain);
  }
}

TEST_F(Texts, AnEditTextInItsEmbeddedFont) {
  QUARRIMO_NEED_RSVG();
  // Half the em square: each line 1200 × 0.5 above its baseline, 200 × 0.5
  // below it, and 2 px of leading. The field's gutter puts the pen at
  // (2, 2 + 30) px.
  const auto check = [&](const Scene& scene, const TwipsRect& view) {
    const auto [painted, rendered] = Pictures(scene, view);
    const Rgba green{0, 160, 0, 255};
    struct Spot {
      std::uint32_t x, y;
      Rgba want;
    };
    // I at 2..22 × 2..32; O (advance 24 px) at 26..46, its hole 31..41 ×
    // 7..27; the second line's I at 2..22 × 39..69 (32 + 5 + 2 + 30).
    for (const Spot& s : {Spot{12, 17, green}, {3, 3, green}, {21, 31, green}, {1, 17, kClear}, {24, 17, kClear},
                          {28, 17, green}, {36, 17, kClear}, {12, 35, kClear}, {12, 40, green}, {12, 68, green},
                          {12, 70, kClear}, {36, 50, kClear}}) {
      SCOPED_TRACE(::testing::Message() << "at (" << s.x << ", " << s.y << ")");
      EXPECT_TRUE(Near(PixelAt(painted, s.x, s.y), s.want, 1));
      EXPECT_TRUE(Near(PixelAt(rendered, s.x, s.y), s.want, 1));
    }
  };
  const DefineEditTextRecord plain = EditText("IO\r\nI");
  const Scene a = EditTextSceneOf(plain, characters_);
  EXPECT_TRUE(a.notes.empty());
  check(a, plain.bounds);
  // The same from HTML, its tags left out; a character the font lacks.
  const DefineEditTextRecord html = EditText("<p><b>I</b>O</p><p>I&amp;</p>", true);
  const Scene b = EditTextSceneOf(html, characters_);
  EXPECT_EQ(b.notes, (std::vector<SceneNote>{{SceneNoteKind::kMissingCharacterCode, 1, '&', 1}}));
  check(b, html.bounds);

  // A password shows asterisks, which this font lacks.
  DefineEditTextRecord password = EditText("IO");
  password.password = true;
  EXPECT_EQ(EditTextSceneOf(password, characters_).notes,
            (std::vector<SceneNote>{{SceneNoteKind::kMissingCharacterCode, 1, '*', 2}}));
  // Not drawn: a device font, a font named by its class, a missing font.
  DefineEditTextRecord device = EditText("IO");
  device.use_outlines = false;
  DefineEditTextRecord by_class = EditText("IO");
  by_class.font_id.reset();
  by_class.font_class = ByteView();
  DefineEditTextRecord missing = EditText("IO");
  missing.font_id = 5;
  for (const auto& [record, note] : {std::pair{device, SceneNote{SceneNoteKind::kDeviceFont, 20, 0, 1}},
                                     {by_class, SceneNote{SceneNoteKind::kFontByClassName, 20, 0, 1}},
                                     {missing, SceneNote{SceneNoteKind::kMissingFont, 5, 0, 1}}}) {
    const Scene s = EditTextSceneOf(record, characters_);
    EXPECT_TRUE(s.characters.empty());
    EXPECT_EQ(s.notes, std::vector<SceneNote>{note});
  }
}

}  // namespace
}  // namespace quarrimo
