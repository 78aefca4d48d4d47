// SPDX-License-Identifier: GPL-3.0-or-later
// Full mode's items of texts and buttons, from a movie the test builder
// writes: what each lists, their facts, the text files' bytes, the notices
// of what a text or a button lacks, and their drawings — the pictures read
// back by libpng at chosen pixels, every SVG document drawn by rsvg-convert.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/item.h"
#include "extract/vector_handlers.h"
#include "recording_front_end.h"
#include "render_support.h"
#include "scene_support.h"
#include "swf_builder.h"
#include "temp_dir.h"
#include "vector_fixtures.h"

namespace quarrimo {
namespace {

using test::BitWriter;
using test::SwfBuilder;

// Font 5 has glyphs for 'A' and 'B' (squares 500 units wide, 700 tall,
// 100 in from the pen); shape 3 is a red rectangle of 20 × 10 px.
Bytes TextsAndButtons() {
  const Colour blue{0, 0, 255, 255};
  const Bytes text = test::TextBody(
      6, 1, {0, 2000, -1000, 200}, {},
      {{.font = 5, .height = 400, .colour = blue, .x = 0, .y = 0, .glyphs = {{0, 400}, {1, 400}, {7, 400}}},
       {.font = 9, .height = 400, .y = 500, .glyphs = {{0, 400}}}});
  return SwfBuilder()
      .Tag(48, test::Font2Body(5, "Sans", 2))
      .Tag(2, test::RectangleShape(3, 400, 200, {255, 0, 0}))
      .Tag(11, text)
      // A DefineFont's codes are its DefineFontInfo's.
      .Tag(10, test::Font1Body(12, 3))
      .Tag(13, test::FontInfoBody(12, "Old", 3))
      .Tag(11, test::TextBody(13, 1, {0, 400, -400, 0}, {},
                              {{.font = 12, .height = 200, .colour = blue, .glyphs = {{2, 100}, {1, 100}, {0, 100}}}}))
      .Tag(37, test::EditTextBody({.id = 7, .bounds = {0, 2000, 0, 600}, .font = 5, .html = true, .outlines = true,
                             .variable = "v", .text = "<p>AB &amp; A</p>"}))
      .Tag(37, test::EditTextBody({.id = 8, .bounds = {0, 2000, 0, 600}, .variable = "score"}))
      .Tag(37, test::EditTextBody({.id = 10, .bounds = {0, 2000, 0, 600}, .font = 5, .variable = "", .text = "BA"}))
      .Tag(34, test::Button2Body(11, {{.character = 3, .depth = 1, .up = true, .over = true},
                                {.character = 6, .depth = 2, .over = true},
                                {.character = 3, .depth = 1, .down = true, .x = 200},
                                {.character = 99, .depth = 3, .down = true},
                                {.character = 3, .depth = 1, .hit = true}}))
      .End()
      .Fws();
}

struct Opened {
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
  const Item& Named(const std::string& line) const {
    for (const Item& item : catalogue.ResourceItems())
      if (item.line == line) return item;
    throw std::runtime_error("no item " + line);
  }
};

std::unique_ptr<Opened> Open(const Bytes& movie) {
  auto o = std::make_unique<Opened>();
  SwfExtractor extractor(o->catalogue, o->ui, Limits{}, ExtractMode::kAllMedia);
  EXPECT_TRUE(extractor.ExtractSwfFromBytes(movie));
  return o;
}

std::string TextOf(const Item& item) {
  const ByteView bytes = item.bytes.Contiguous();
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> CodesOf(const std::vector<Problem>& problems) {
  std::vector<std::string> codes;
  for (const Problem& p : problems) codes.emplace_back(ProblemCodeName(p.code));
  return codes;
}

const std::vector<std::string> kStates{"up", "over", "down", "hit"};

TEST(SceneItems, TextsAndButtonsListedWithTheirFactsAndTextFiles) {
  const auto o = Open(TextsAndButtons());
  EXPECT_EQ(o->ui.lines,
            (std::vector<std::string>{"5.TTF", "5.glyphs.SVG", "3.SVG", "3.shape.PNG", "6.TXT", "6.text.SVG",
                                      "12.TTF", "12.glyphs.SVG", "13.TXT", "13.text.SVG", "7.HTM", "7.text.SVG",
                                      "8 score", "10.TXT", "11.up.SVG", "11.up.PNG", "11.over.SVG", "11.over.PNG",
                                      "11.down.SVG", "11.down.PNG"}));
  struct Want {
    std::string line;
    ItemKind kind;
    std::optional<std::uint32_t> width, height;
    std::optional<std::string> text;
    std::optional<std::vector<std::string>> states;
  };
  const Want wants[] = {
      // Through font 5's codes; glyph 7 has none, font 9 is not in the movie.
      {"6.TXT", ItemKind::kText, 100, 60, "AB\uFFFD\n\uFFFD", std::nullopt},
      {"6.text.SVG", ItemKind::kSvg, 100, 60, "AB\uFFFD\n\uFFFD", std::nullopt},
      {"13.TXT", ItemKind::kText, 20, 20, "CBA", std::nullopt},
      {"7.HTM", ItemKind::kHtml, 100, 30, "AB & A", std::nullopt},
      {"7.text.SVG", ItemKind::kSvg, 100, 30, "AB & A", std::nullopt},
      {"8 score", ItemKind::kNone, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"10.TXT", ItemKind::kText, 100, 30, "BA", std::nullopt},
      {"11.up.PNG", ItemKind::kPng, 20, 10, std::nullopt, kStates},
      // The shape and the text's stated bounds together.
      {"11.over.SVG", ItemKind::kSvg, 100, 60, std::nullopt, kStates},
      {"11.down.PNG", ItemKind::kPng, 20, 10, std::nullopt, kStates},
  };
  for (const Want& want : wants) {
    SCOPED_TRACE(want.line);
    const Item& item = o->Named(want.line);
    EXPECT_EQ(item.kind, want.kind);
    EXPECT_EQ(item.facts.width, want.width);
    EXPECT_EQ(item.facts.height, want.height);
    EXPECT_EQ(item.facts.text, want.text);
    EXPECT_EQ(item.facts.states, want.states);
  }
  EXPECT_EQ(o->Named("8 score").facts.name, "score");
  EXPECT_EQ(TextOf(o->Named("6.TXT")), "AB\uFFFD\n\uFFFD");
  EXPECT_EQ(TextOf(o->Named("7.HTM")), "<p>AB &amp; A</p>");
  EXPECT_EQ(TextOf(o->Named("10.TXT")), "BA");
  EXPECT_EQ(FamilyOf(o->Named("7.HTM")), ItemFamily::kTexts);
  EXPECT_EQ(FamilyOf(o->Named("11.up.PNG")), ItemFamily::kButtons);
  // The drawings wait for their saving.
  EXPECT_TRUE(o->Named("6.text.SVG").bytes.Deferred());
  EXPECT_TRUE(o->Named("11.over.PNG").bytes.Deferred());

  // What the text lacks is told as it is listed, of the text, each once.
  ASSERT_EQ(CodesOf(o->ui.problems), (std::vector<std::string>{"text-font-missing", "glyphs-without-code"}));
  EXPECT_EQ(o->ui.problems[0].figures.named, 9u);
  EXPECT_EQ(o->ui.problems[1].figures.count, 2u);
  for (const Problem& p : o->ui.problems) {
    EXPECT_EQ(p.tag, 11u);
    EXPECT_EQ(p.character, 6u);
  }
}

TEST(SceneItems, DrawingsShowWhatTheStatesHoldAndTellWhatTheyLack) {
  const auto o = Open(TextsAndButtons());
  const test::TempDir dir;
  const auto picture = [&](const std::string& line) {
    const ByteView png = o->Named(line).bytes.Contiguous();
    test::WriteFile(dir.path() / "item.png", Bytes(png.begin(), png.end()));
    return test::ReadPng(dir.path() / "item.png");
  };
  // Made as saving makes them, with their notices (before anything makes them).
  const auto notices = [&](const std::string& line) {
    std::vector<Problem> found;
    o->Named(line).bytes.Recipe()->MakeNoting(found);
    return found;
  };
  const std::vector<Problem> down = notices("11.down.SVG");
  ASSERT_EQ(CodesOf(down), std::vector<std::string>{"button-character-missing"});
  EXPECT_EQ(down[0].figures.named, 99u);
  EXPECT_EQ(down[0].character, 11u);
  // Its picture says nothing more.
  EXPECT_TRUE(notices("11.down.PNG").empty());
  // The field has no glyphs for ' ' and '&'; the missing font is not told again.
  const std::vector<Problem> field = notices("7.text.SVG");
  ASSERT_EQ(CodesOf(field), std::vector<std::string>{"character-without-glyph"});
  EXPECT_EQ(field[0].figures.kind, static_cast<std::uint64_t>(' '));
  EXPECT_EQ(CodesOf(notices("6.text.SVG")), std::vector<std::string>{"text-glyph-missing"});

  const test::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0};
  const test::Picture up = picture("11.up.PNG");
  ASSERT_EQ(up.width, 20u);
  ASSERT_EQ(up.height, 10u);
  EXPECT_EQ(up.At(0, 0), red);
  EXPECT_EQ(up.At(19, 9), red);
  // Down: the rectangle moved 10 px right, over the view that follows it.
  EXPECT_EQ(picture("11.down.PNG").At(19, 0), red);
  // Over: the text's glyph 'A' above the rectangle; the view's top is the text's y of -1000 twips.
  const test::Picture over = picture("11.over.PNG");
  ASSERT_EQ(over.width, 100u);
  ASSERT_EQ(over.height, 60u);
  EXPECT_EQ(over.At(5, 45), blue);
  EXPECT_EQ(over.At(5, 55), red);
  EXPECT_EQ(over.At(60, 20), clear);

  // Every document is one that librsvg draws, at the size the listing says.
  QUARRIMO_NEED_RSVG();
  for (const std::string line : {"6.text.SVG", "7.text.SVG", "11.up.SVG", "11.over.SVG", "11.down.SVG"}) {
    SCOPED_TRACE(line);
    const test::Picture drawn = test::Render(TextOf(o->Named(line)), dir.path(), "scene");
    ASSERT_TRUE(drawn.error.empty()) << drawn.error;
    EXPECT_TRUE(drawn.warnings.empty()) << drawn.warnings;
    EXPECT_EQ(drawn.width, o->Named(line).facts.width);
    EXPECT_EQ(drawn.height, o->Named(line).facts.height);
  }
  const test::Picture drawn_over = test::Render(TextOf(o->Named("11.over.SVG")), dir.path(), "scene");
  EXPECT_EQ(drawn_over.At(5, 45), blue);
  EXPECT_EQ(drawn_over.At(5, 55), red);
}

// The window paints a text or a button state without making its document.
TEST(SceneItems, TheirDrawingsPaintThemselvesForThePreview) {
  const auto o = Open(TextsAndButtons());
  for (const std::string line : {"6.text.SVG", "11.over.SVG"}) {
    SCOPED_TRACE(line);
    const auto* recipe = dynamic_cast<const PictureRecipe*>(o->Named(line).bytes.Recipe());
    ASSERT_NE(recipe, nullptr);
    const Bitmap fitted = recipe->Picture(50);
    EXPECT_EQ(fitted.width, 50u);
    EXPECT_EQ(fitted.height, 30u);
    EXPECT_TRUE(std::any_of(fitted.rgba.begin(), fitted.rgba.end(), [](std::uint8_t v) { return v != 0; }));
    EXPECT_TRUE(o->Named(line).bytes.Deferred());
  }
}

}  // namespace
}  // namespace quarrimo
