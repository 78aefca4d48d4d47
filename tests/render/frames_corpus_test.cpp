// SPDX-License-Identifier: GPL-3.0-or-later
// The real animated movies' frames: every frame of each made as saving
// makes it, opened by libpng at the stage's size, as many as the movie has,
// and the animation seen moving.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "corpus.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/frame_choice.h"
#include "recording_front_end.h"
#include "render_support.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

// Extracts each listed movie with the frames family alone, then writes every item to a file and
// reads it back through ReadPng. The items must come in frame order, since names are checked
// against a running number. The pixels of all frames gather in a set, whose size afterwards tells
// whether the picture ever changed.
TEST(FramesCorpus, EveryFrameOfTheAnimatedMoviesOpensInLibpng) {
  QUARRIMO_REQUIRE_CORPUS();
  const std::vector<std::string> movies = {
      "vector-colour-transform-tween-20-frames.swf", "vector-gradient-morph-60-frames.swf",
      "vector-morph-shape-25-frames.swf",            "vector-159-bitmap-fill-shapes-160-frames.swf",
      "vector-206-frames-text.swf",                  "vector-clip-depth-mask.swf",
  };
  for (const std::string& name : movies) {
    SCOPED_TRACE(name);
    test::RecordingFrontEnd ui;
    Catalogue catalogue;
    SwfExtractor extractor(catalogue, ui, Limits{}, ExtractMode::kAllMedia);
    extractor.SetFrames(FrameRequest{*ParseFrameList("all")});
    ItemFamilies frames;
    frames.set(static_cast<std::size_t>(ItemFamily::kFrames));
    // Without this, other media of the movie could add items and upset the count and the names
    // checked below.
    extractor.SetFamilies(frames);
    ASSERT_TRUE(extractor.ExtractSwf(test::CorpusDir() / name));
    const MovieHeader header = *extractor.Header();
    EXPECT_EQ(catalogue.ItemCount(), header.frame_count);
    // Twips to pixels, rounded up so that a part of a pixel gets a whole one: 11000 twips give
    // 550, 11001 give 551.
    const auto width = static_cast<std::uint32_t>((header.stage.Width() + 19) / 20);
    const auto height = static_cast<std::uint32_t>((header.stage.Height() + 19) / 20);
    const test::TempDir dir;
    // Equal pictures collapse into one entry.
    std::set<std::vector<std::uint8_t>> different;
    std::uint32_t number = 0;
    for (const Item& item : catalogue.ResourceItems()) {
      ++number;
      ASSERT_EQ(item.line, "frames/" + std::to_string(number) + ".PNG");
      const Bytes png = item.bytes.MakeWithoutKeeping();
      const std::filesystem::path file = dir.path() / (std::to_string(number) + ".png");
      // The stream is a temporary that closes with this statement, so the file is complete when it
      // is read.
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
      const test::Picture picture = test::ReadPng(file);
      ASSERT_TRUE(picture.error.empty()) << item.line << ": " << picture.error;
      EXPECT_EQ(picture.width, width) << item.line;
      EXPECT_EQ(picture.height, height) << item.line;
      // Opaque over the movie's background.
      EXPECT_EQ(picture.At(0, 0).a, 255) << item.line;
      different.insert(picture.rgba);
    }
    // A movie of one frame has nothing to compare. For the rest, two distinct pictures are enough,
    // as frames may rightly repeat.
    if (header.frame_count > 1) {
      EXPECT_GT(different.size(), 1u) << "the animation does not move";
    }
    EXPECT_TRUE(ui.problems.empty()) << ui.problems.size();
  }
}

}  // namespace
}  // namespace quarrimo
