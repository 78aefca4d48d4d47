// SPDX-License-Identifier: GPL-3.0-or-later
// The main timeline's frames as items: which frames a list names, where
// their items stand in the listing, and their pictures read back by libpng
// (a red square moved across three frames, over the movie's background,
// none, and at a scale).

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/frame_choice.h"
#include "png_pixels.h"
#include "recording_front_end.h"
#include "timeline_fixtures.h"

namespace quarrimo {
namespace {

using test::Bytes;



struct Opened {
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
  const Item& Named(const std::string& line) const {
    for (const Item& item : catalogue.ResourceItems())
      if (item.line == line) return item;
    throw std::runtime_error("no item " + line);
  }
};

std::unique_ptr<Opened> Open(const Bytes& movie, const std::string& frames, FrameRequest request = {},
                             ExtractMode mode = ExtractMode::kAllMedia, double scale = 1,
                             ItemFamilies families = AllFamilies()) {
  auto o = std::make_unique<Opened>();
  SwfExtractor extractor(o->catalogue, o->ui, Limits{}, mode);
  request.frames = *ParseFrameList(frames);
  extractor.SetFrames(request);
  extractor.SetScale(scale);
  extractor.SetFamilies(families);
  EXPECT_TRUE(extractor.ExtractSwfFromBytes(movie));
  return o;
}

TEST(FrameChoice, ListsOfFrames) {
  struct Case {
    const char* list;
    std::optional<std::vector<std::uint32_t>> frames;  // of a timeline of 10; nothing: refused
  };
  const std::vector<Case> cases = {
      {"all", std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"last", std::vector<std::uint32_t>{10}},
      {"3", std::vector<std::uint32_t>{3}},
      {"8-12", std::vector<std::uint32_t>{8, 9, 10}},  // what lies past the end is not there
      {"9,2-3,last,3", std::vector<std::uint32_t>{2, 3, 9, 10}},  // in order, each once
      {"11", std::vector<std::uint32_t>{}},
      {"0", std::nullopt},
      {"3-2", std::nullopt},
      {"", std::nullopt},
      {"1,", std::nullopt},
      {"-3", std::nullopt},
      {"+3", std::nullopt},
      {"first", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::optional<FrameChoice> choice = ParseFrameList(c.list);
    ASSERT_EQ(choice.has_value(), c.frames.has_value());
    if (choice) {
      EXPECT_EQ(ChosenFrames(*choice, 10), *c.frames);
    }
  }
}

// The square stands at x = 0, 40 and 80 pixels (20 a side) in frames 1 to 3.
TEST(FrameItems, EachFrameShowsTheSquareWhereItsFrameMovedIt) {
  const auto o = Open(test::MovingSquareMovie(), "all");
  EXPECT_EQ(o->ui.lines,
            (std::vector<std::string>{"1.SVG", "1.shape.PNG", "frames/1.PNG", "frames/2.PNG", "frames/3.PNG"}));
  EXPECT_TRUE(o->ui.problems.empty());
  const std::vector<int> red{255, 0, 0, 255}, white{255, 255, 255, 255};
  for (std::uint32_t frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const Item& item = o->Named("frames/" + std::to_string(frame) + ".PNG");
    EXPECT_EQ(item.Kind(), "png");
    EXPECT_EQ(FamilyOf(item), ItemFamily::kFrames);
    EXPECT_EQ(item.facts.width, 100u);
    const test::PngPixels p = test::ReadPngPixels(item.bytes.Contiguous());
    ASSERT_EQ(p.width, 100u);
    ASSERT_EQ(p.height, 100u);
    for (std::uint32_t at = 1; at <= 3; ++at) {
      const std::uint32_t x = 40 * (at - 1);
      EXPECT_EQ(p.Pixel(x + 10, 10), at == frame ? red : white) << at;
      EXPECT_EQ(p.Pixel(x + 1, 1), at == frame ? red : white) << at;
      EXPECT_EQ(p.Pixel(x + 18, 18), at == frame ? red : white) << at;
    }
    EXPECT_EQ(p.Pixel(40 * (frame - 1) + 10, 30), white);  // below it
  }
}

// The background: the movie's, white without one, none when asked; the
// stage's size times the scale.
TEST(FrameItems, BackgroundAndScale) {
  struct Case {
    const char* what;
    std::optional<test::Rgb> background;
    bool transparent;
    double scale;
    std::vector<int> outside;
  };
  const std::vector<Case> cases = {
      {"the movie's own", test::Rgb{0, 64, 128}, false, 1, {0, 64, 128, 255}},
      {"asked for none", test::Rgb{0, 64, 128}, true, 1, {0, 0, 0, 0}},
      {"twice the size", std::nullopt, false, 2, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameRequest request;
    request.transparent = c.transparent;
    const auto o = Open(test::MovingSquareMovie(c.background), "2", request, ExtractMode::kAllMedia, c.scale);
    const test::PngPixels p = test::ReadPngPixels(o->Named("frames/2.PNG").bytes.Contiguous());
    const auto side = static_cast<std::uint32_t>(100 * c.scale);
    ASSERT_EQ(p.width, side);
    ASSERT_EQ(p.height, side);
    const auto k = static_cast<std::uint32_t>(c.scale);
    EXPECT_EQ(p.Pixel(50 * k, 10 * k), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(p.Pixel(39 * k, 10 * k), c.outside);
    EXPECT_EQ(p.Pixel(50 * k, 21 * k), c.outside);
  }
}

// --frames-svg: each frame's SVG document beside its PNG, of the frames'
// family, over the stage at its pixels (the view box the stage's, the size
// the picture's); the square where the frame moved it.
TEST(FrameItems, SvgDocumentsBesideThePictures) {
  ItemFamilies frames;
  frames.set(static_cast<std::size_t>(ItemFamily::kFrames));
  FrameRequest request;
  request.svg = true;
  const auto o = Open(test::MovingSquareMovie(test::Rgb{0, 64, 128}), "2-3", request, ExtractMode::kAllMedia, 2, frames);
  EXPECT_EQ(o->ui.lines,
            (std::vector<std::string>{"frames/2.PNG", "frames/2.SVG", "frames/3.PNG", "frames/3.SVG"}));
  EXPECT_TRUE(o->ui.problems.empty());
  const Item& item = o->Named("frames/2.SVG");
  EXPECT_EQ(item.Kind(), "svg");
  EXPECT_EQ(FamilyOf(item), ItemFamily::kFrames);
  EXPECT_EQ(item.facts.width, 200u);
  const ByteView bytes = item.bytes.Contiguous();
  const std::string svg(bytes.begin(), bytes.end());
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg;
  EXPECT_NE(svg.find("width=\"200px\" height=\"200px\" viewBox=\"0 0 100 100\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#004080\"/>"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find("fill=\"#ff0000\""), std::string::npos) << svg;
  // Without the option, the frames' pictures alone.
  EXPECT_EQ(Open(test::MovingSquareMovie(), "2-3", {}, ExtractMode::kAllMedia, 1, frames)->ui.lines,
            (std::vector<std::string>{"frames/2.PNG", "frames/3.PNG"}));
}

TEST(FrameItems, OnlyWhereAskedFor) {
  // Default mode lists what it always did.
  EXPECT_TRUE(Open(test::MovingSquareMovie(), "all", {}, ExtractMode::kDefault)->ui.lines.empty());
  // The frames alone, as --kinds frames asks.
  ItemFamilies frames;
  frames.set(static_cast<std::size_t>(ItemFamily::kFrames));
  EXPECT_EQ(Open(test::MovingSquareMovie(), "last,1", {}, ExtractMode::kAllMedia, 1, frames)->ui.lines,
            (std::vector<std::string>{"frames/1.PNG", "frames/3.PNG"}));
  // Frames past the end are none.
  EXPECT_EQ(Open(test::MovingSquareMovie(), "4-9", {}, ExtractMode::kAllMedia, 1, frames)->ui.lines,
            std::vector<std::string>{});
}

}  // namespace
}  // namespace quarrimo
