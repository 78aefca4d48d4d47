// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG handlers on real movies: every image item comes out, every JPEG
// item decodes in full with libjpeg to the size its header states, and the
// images of the 29-variant movie are byte for byte the files it was made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "corpus.h"
#include "codec/jpeg_decoder.h"
#include "extract/catalogue.h"
#include "extract/messages.h"
#include "recording_front_end.h"
#include "extract/extractor.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Movies below version 5 are refused when opened, but their tags are real
// Flash output worth checking, so the version byte is raised for this walk.
Bytes Openable(Bytes file) {
  if (file.size() > 3 && file[3] < 5) file[3] = 10;
  return file;
}

struct Opened {
  Catalogue catalogue;
  test::RecordingFrontEnd ui;
};

void Open(const fs::path& movie, Opened& out) {
  SwfExtractor extractor(out.catalogue, out.ui);
  extractor.ExtractSwfFromBytes(Openable(ReadFile(movie)));
}

struct ImageCounts {
  int jpg = 0;
  int png = 0;
  int gif = 0;
  bool operator==(const ImageCounts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ImageCounts& c) {
  return os << c.jpg << " jpg, " << c.png << " png, " << c.gif << " gif";
}

TEST(JpegCorpus, EveryImageTagBecomesAnItemAndEveryJpegDecodesInFull) {
  QUARRIMO_REQUIRE_CORPUS();
  // One item per DefineBits, DefineBitsJPEG2 and DefineBitsJPEG3 tag of each movie.
  const std::map<std::string, ImageCounts> expected = {
      {"jpeg-definebits-empty-jpegtables-plus-lossless2-cws.swf", {1, 0, 0}},
      {"jpeg-definebits-jpegtables-fws-v1.swf", {1, 0, 0}},
      {"jpeg-definebits-x3-shared-jpegtables-cws.swf", {3, 0, 0}},
      {"jpeg2-29-variants-jpeg-png-gif-cws.swf", {14, 13, 2}},
      {"jpeg2-huge-dims-png-and-jpeg-cws.swf", {2, 2, 0}},
      {"jpeg2-single-soi-1x1-cws.swf", {1, 0, 0}},
      {"jpeg2-tables-plus-image-two-soi-cws.swf", {1, 0, 0}},
      {"jpeg2-two-soi-fws-v2.swf", {1, 0, 0}},
      {"jpeg2-x16-png-plus-mp3-fws.swf", {0, 16, 0}},
      {"jpeg3-alpha-two-soi-cws.swf", {1, 0, 0}},
      {"jpeg3-single-soi-fws.swf", {1, 0, 0}},
      {"jpeg3-x10-plus-lossless-fmt5-cws.swf", {10, 0, 0}},
      {"mixed-definebits-lossless-jpeg3-lossless2-cws.swf", {2, 0, 0}},
  };
  const auto movies = test::CorpusMovies();
  ASSERT_FALSE(movies.empty());
  for (const fs::path& movie : movies) {
    SCOPED_TRACE(movie.filename().string());
    Opened opened;
    Open(movie, opened);
    ImageCounts counts;
    for (std::size_t line = 0; line < opened.catalogue.ItemCount(); ++line) {
      const Item& item = *opened.catalogue.Entry(line);
      if (item.kind == ItemKind::kPng) ++counts.png;
      if (item.kind == ItemKind::kGif) ++counts.gif;
      if (item.kind != ItemKind::kJpeg) continue;
      ++counts.jpg;
      SCOPED_TRACE(item.line);
      try {
        const JpegSize size = ReadJpegHeader(item.bytes.Pieces());
        const DecodedPixels px = DecodeJpeg(item.bytes.Pieces(), Limits{}.decoded_pixels);
        EXPECT_EQ(px.width, size.width);
        EXPECT_EQ(px.height, size.height);
        EXPECT_EQ(px.rgb.size(), std::size_t{3} * static_cast<std::size_t>(px.width) * static_cast<std::size_t>(px.height));
        EXPECT_EQ(px.warnings, 0);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "does not decode: " << e.what();
      }
    }
    const auto it = expected.find(movie.filename().string());
    EXPECT_EQ(counts, it == expected.end() ? ImageCounts{} : it->second);
    // No image tag is skipped (other tags may be: the bogus 62525 × 17173 bitmap).
    for (const Problem& p : opened.ui.problems) {
      for (const int image_tag : {6, 8, 21, 35}) EXPECT_NE(p.tag.value_or(0), image_tag) << ProblemText(p);
    }
  }
}

TEST(JpegCorpus, Jpeg2VariantsAreTheirSourceFilesByteForByte) {
  QUARRIMO_REQUIRE_CORPUS();
  const fs::path dir = test::CorpusDir() / "expected" / "jpeg2-29-variants-jpeg-png-gif-cws";
  std::vector<fs::path> sources;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() != ".md") sources.push_back(e.path());
  std::sort(sources.begin(), sources.end());
  ASSERT_EQ(sources.size(), 29u);

  Opened opened;
  Open(test::CorpusDir() / "jpeg2-29-variants-jpeg-png-gif-cws.swf", opened);
  ASSERT_EQ(opened.catalogue.ItemCount(), sources.size());
  const std::map<std::string, std::pair<std::string, std::string>> by_extension = {
      {".jpeg", {"jpg", ".JPG"}}, {".png", {"png", ".PNG"}}, {".gif", {"gif", ".GIF"}}};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].filename().string());
    const auto& [kind, suffix] = by_extension.at(sources[i].extension().string());
    const Item& item = *opened.catalogue.Entry(i);
    EXPECT_EQ(item.Kind(), kind);
    EXPECT_EQ(item.line, std::to_string(i + 1) + "a21" + suffix);
    EXPECT_TRUE(std::ranges::equal(item.bytes.Contiguous(), ReadFile(sources[i])));
  }
}

}  // namespace
}  // namespace quarrimo
