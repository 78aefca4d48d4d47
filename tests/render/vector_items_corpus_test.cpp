// SPDX-License-Identifier: GPL-3.0-or-later
// Full mode's vector items of the real movies, made as saving makes them:
// every shape's, morph shape's and button state's SVG document drawn by
// librsvg (rsvg-convert) matches our own PNG of it, and every object of the
// vector movies opens in its ordinary reader (librsvg for SVG documents,
// libpng and Pillow for pictures, a UTF-8 decoder for texts; the fonts'
// reader is FreeType, in tests/fonts).
//
// The two drawings are compared in premultiplied colour, channel by
// channel over the pixels both have (librsvg rounds a bounds of 376.95
// pixels to 377 as we do): they differ along outlines, where the two
// rasterizers' coverage differs by a few levels, and inside gradients by
// the rounding of a 256-colour table. Tolerance, for each shape: a mean
// difference of at most kMeanDifference levels per channel, and at most
// kFarPixels of its pixels off by more than kFar in any channel.

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "corpus.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "render_support.h"
#include "swf/tag.h"
#include "temp_dir.h"
#include "recording_front_end.h"

namespace quarrimo {
namespace {

using Difference = test::DrawingDifference;
constexpr auto Compare = test::CompareDrawings;
using test::kFar;
using test::kFarPixels;
using test::kMeanDifference;

// The tags whose SVG items have a picture beside them.
bool HasPicture(std::uint16_t code) {
  for (const TagCode c : {TagCode::kDefineShape, TagCode::kDefineShape2, TagCode::kDefineShape3, TagCode::kDefineShape4,
                          TagCode::kDefineMorphShape, TagCode::kDefineMorphShape2, TagCode::kDefineButton,
                          TagCode::kDefineButton2})
    if (code == Code(c)) return true;
  return false;
}

// Whether `text` is well-formed UTF-8, by iconv's judgement.
bool IsUtf8(const Bytes& text) {
  const iconv_t to_utf32 = iconv_open("UTF-32LE", "UTF-8");
  if (to_utf32 == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no UTF-8";
    return false;
  }
  std::vector<char> in(text.begin(), text.end()), out(4 * text.size() + 4);
  char* from = in.data();
  char* to = out.data();
  std::size_t left = in.size(), room = out.size();
  const bool whole = iconv(to_utf32, &from, &left, &to, &room) != static_cast<std::size_t>(-1) && left == 0;
  iconv_close(to_utf32);
  return whole;
}

// The PNG item drawn from the same tag as an SVG item: "3.SVG" and
// "3.shape.PNG", "4.start.SVG" and "4.start.PNG", "2.up.SVG" and "2.up.PNG".
std::string PictureOf(const std::string& svg_line) {
  const std::string stem = svg_line.substr(0, svg_line.size() - 4);
  return stem.find('.') == std::string::npos ? stem + ".shape.PNG" : stem + ".PNG";
}

// What a command printed (its standard output and error) and its status.
std::pair<int, std::string> RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  return {pclose(pipe), output};
}

// Pillow, through Debian's interpreter (python3-pil serves it; a python3
// first on the PATH may lack it).
bool HavePillow() { return RunCommand(std::string(QUARRIMO_DEBIAN_PYTHON) + " -c 'import PIL.Image'").first == 0; }

struct Opened {
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
};

std::unique_ptr<Opened> OpenAll(const std::filesystem::path& movie) {
  auto o = std::make_unique<Opened>();
  SwfExtractor extractor(o->catalogue, o->ui, Limits{}, ExtractMode::kAllMedia);
  EXPECT_TRUE(extractor.ExtractSwf(movie));
  return o;
}

Bytes Made(const Item& item) {
  const ByteView bytes = item.bytes.Contiguous();
  return Bytes(bytes.begin(), bytes.end());
}

TEST(VectorItemsCorpus, EveryShapeAndButtonStateSvgDrawnByLibrsvgMatchesOurPicture) {
  QUARRIMO_NEED(test::HaveCorpus(), "the shared corpus is missing");
  QUARRIMO_NEED_RSVG();
  const test::TempDir dir;
  std::size_t shapes = 0;
  double worst_mean = 0, worst_far = 0;
  for (const std::filesystem::path& movie : test::CorpusMovies()) {
    const auto o = OpenAll(movie);
    std::map<std::string, const Item*> by_line;
    for (const Item& item : o->catalogue.ResourceItems()) by_line[item.line] = &item;
    for (const Item& item : o->catalogue.ResourceItems()) {
      if (item.kind != ItemKind::kSvg || !HasPicture(item.origin.tag)) continue;
      SCOPED_TRACE(movie.filename().string() + ": " + item.line);
      const auto picture = by_line.find(PictureOf(item.line));
      ASSERT_NE(picture, by_line.end());
      const Bytes svg = Made(item);
      const test::Picture theirs = test::Render(std::string(svg.begin(), svg.end()), dir.path(), "shape");
      ASSERT_TRUE(theirs.error.empty()) << theirs.error;
      EXPECT_TRUE(theirs.warnings.empty()) << theirs.warnings;
      test::WriteFile(dir.path() / "ours.png", Made(*picture->second));
      const test::Picture ours = test::ReadPng(dir.path() / "ours.png");
      ASSERT_TRUE(ours.error.empty()) << ours.error;
      // At most the rounding of a fractional bound apart.
      EXPECT_LE(std::max(ours.width, theirs.width) - std::min(ours.width, theirs.width), 1u);
      EXPECT_LE(std::max(ours.height, theirs.height) - std::min(ours.height, theirs.height), 1u);
      const Difference d = Compare(ours, theirs);
      EXPECT_LE(d.mean, kMeanDifference) << d.width << " x " << d.height;
      EXPECT_LE(d.far_share, kFarPixels) << d.width << " x " << d.height;
      worst_mean = std::max(worst_mean, d.mean);
      worst_far = std::max(worst_far, d.far_share);
      ++shapes;
    }
  }
  std::cout << shapes << " shape and button drawings compared; the largest mean difference " << worst_mean
            << " levels, the largest share of far pixels " << worst_far << "\n";
  EXPECT_GT(shapes, 500u);
}

// A handful of drawings, one of each vector movie (gradients, bitmap fills,
// a morph shape, a mask's shapes, a button), drawn by headless Chromium
// from our SVG document: the same picture as ours, within the tolerance
// that librsvg's drawing keeps.
TEST(VectorItemsCorpus, AHandfulOfSvgDocumentsDrawnByChromiumMatchOurPictures) {
  QUARRIMO_NEED(test::HaveCorpus(), "the shared corpus is missing");
  QUARRIMO_NEED_CHROMIUM();
  const test::TempDir dir;
  std::size_t compared = 0;
  for (const std::filesystem::path& movie : test::CorpusMovies()) {
    if (!movie.filename().string().starts_with("vector-")) continue;
    const auto o = OpenAll(movie);
    std::map<std::string, const Item*> by_line;
    for (const Item& item : o->catalogue.ResourceItems()) by_line[item.line] = &item;
    // The movie's first drawing with a picture beside it, and its first button's.
    std::vector<const Item*> chosen;
    for (const bool button : {false, true})
      for (const Item& item : o->catalogue.ResourceItems()) {
        const bool is_button = item.origin.tag == Code(TagCode::kDefineButton2) ||
                               item.origin.tag == Code(TagCode::kDefineButton);
        if (item.kind == ItemKind::kSvg && HasPicture(item.origin.tag) && is_button == button) {
          chosen.push_back(&item);
          break;
        }
      }
    for (const Item* item : chosen) {
      SCOPED_TRACE(movie.filename().string() + ": " + item->line);
      const Item& picture = *by_line.at(PictureOf(item->line));
      test::WriteFile(dir.path() / "ours.png", Made(picture));
      const test::Picture ours = test::ReadPng(dir.path() / "ours.png");
      ASSERT_TRUE(ours.error.empty()) << ours.error;
      const Bytes svg = Made(*item);
      const test::Picture theirs =
          test::RenderInChromium(std::string(svg.begin(), svg.end()), ours.width, ours.height, dir.path());
      ASSERT_TRUE(theirs.error.empty()) << theirs.error;
      ASSERT_EQ(theirs.width, ours.width);
      ASSERT_EQ(theirs.height, ours.height);
      const Difference d = Compare(ours, theirs);
      std::cout << movie.filename().string() << " " << item->line << ": mean difference " << d.mean
                << " levels, far pixels " << d.far_share << "\n";
      EXPECT_LE(d.mean, kMeanDifference);
      EXPECT_LE(d.far_share, kFarPixels);
      ++compared;
    }
  }
  EXPECT_GE(compared, 6u);
}

// Every object the vector movies list, made and opened by its reader.
TEST(VectorItemsCorpus, EveryObjectOfTheVectorMoviesOpensInItsReader) {
  QUARRIMO_NEED(test::HaveCorpus(), "the shared corpus is missing");
  QUARRIMO_NEED_RSVG();
  const test::TempDir dir;
  std::map<ItemKind, std::size_t> opened;
  std::vector<std::string> pictures;  // for Pillow: "FILE WIDTH HEIGHT"
  for (const std::filesystem::path& movie : test::CorpusMovies()) {
    if (!movie.filename().string().starts_with("vector-")) continue;
    const auto o = OpenAll(movie);
    EXPECT_TRUE(o->ui.problems.empty()) << movie << ": " << o->ui.problems.size();
    for (const Item& item : o->catalogue.ResourceItems()) {
      SCOPED_TRACE(movie.filename().string() + ": " + item.line);
      if (item.kind == ItemKind::kSvg) {
        const Bytes svg = Made(item);
        const test::Picture drawn = test::Render(std::string(svg.begin(), svg.end()), dir.path(), "item");
        EXPECT_TRUE(drawn.error.empty()) << drawn.error;
        EXPECT_GT(drawn.width, 0u);
      } else if (item.kind == ItemKind::kText || item.kind == ItemKind::kHtml) {
        // The movies' fonts give every glyph a code.
        const Bytes text = Made(item);
        EXPECT_TRUE(IsUtf8(text));
        EXPECT_EQ(std::string(text.begin(), text.end()).find("\uFFFD"), std::string::npos);
        if (item.kind == ItemKind::kText) {
          EXPECT_EQ(std::string(text.begin(), text.end()), item.facts.text);
        }
      } else if (item.kind == ItemKind::kPng) {
        const std::filesystem::path file = dir.path() / ("picture" + std::to_string(pictures.size()) + ".png");
        test::WriteFile(file, Made(item));
        const test::Picture read = test::ReadPng(file);
        EXPECT_TRUE(read.error.empty()) << read.error;
        EXPECT_EQ(read.width, item.facts.width.value_or(0));
        EXPECT_EQ(read.height, item.facts.height.value_or(0));
        pictures.push_back(file.string() + " " + std::to_string(item.facts.width.value_or(0)) + " " +
                           std::to_string(item.facts.height.value_or(0)));
      } else {
        continue;
      }
      ++opened[item.kind];
    }
  }
  std::cout << opened[ItemKind::kSvg] << " SVG documents, " << opened[ItemKind::kPng] << " PNG pictures and "
            << opened[ItemKind::kText] + opened[ItemKind::kHtml] << " texts of the vector movies opened\n";
  EXPECT_GT(opened[ItemKind::kSvg], 100u);
  EXPECT_GT(opened[ItemKind::kText], 40u);

  // The same pictures opened by Pillow.
  QUARRIMO_NEED(HavePillow(), "Pillow is missing (Debian package python3-pil)");
  std::ofstream(dir.path() / "pictures.txt") << [&] {
    std::string list;
    for (const std::string& line : pictures) list += line + "\n";
    return list;
  }();
  const auto [status, output] = RunCommand(std::string(QUARRIMO_DEBIAN_PYTHON) + " '" + QUARRIMO_CHECK_PICTURES + "' '" +
                                           (dir.path() / "pictures.txt").string() + "'");
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find(std::to_string(pictures.size()) + " pictures read"), std::string::npos) << output;
}

}  // namespace
}  // namespace quarrimo
