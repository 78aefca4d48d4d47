// SPDX-License-Identifier: GPL-3.0-or-later
// What an item tells of its medium without being decoded: a picture's size,
// a sound's format, rate, channels and samples, a video's codec, frames, size
// and frame rate, as the tags state them. One movie holds every kind; each
// row is one of its items, in the mode that lists it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "codec/png_writer.h"
#include "gif_fixtures.h"
#include "jpeg_fixtures.h"
#include "recording_front_end.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::U16;
using test::U32;
using test::U8;

// The movie: every medium, with sizes and formats that differ from one
// another, at SwfBuilder's 12 frames a second.
Bytes EveryKind() {
  const Bytes png = EncodePng(RgbaPicture{9, 4, Bytes(9 * 4 * 4, 0x80)});
  const Bytes gif = test::EncodeGif(6, 3);
  const Bytes jpeg = test::EncodeJpeg(test::TestPicture(24, 16));
  const test::AbbreviatedJpeg split = test::EncodeAbbreviated(test::TestPicture(40, 8));
  const Bytes alpha = test::ZlibCompress(Bytes(32 * 8, 0xFF));
  const Bytes jpeg3 = test::EncodeJpeg(test::TestPicture(32, 8));
  const Bytes block = Bytes(400, 0x11);
  test::SwfBuilder movie;
  movie.Tag(20, Concat({U16(1), U8(5), U16(3), U16(2), test::ZlibCompress(Bytes(24, 9))}))
      .Tag(36, Concat({U16(2), U8(3), U16(5), U16(7), U8(0), test::ZlibCompress(Bytes(4 + 8 * 7, 1))}))
      .LongTag(21, Concat({U16(3), jpeg}))
      .LongTag(8, split.tables)
      .LongTag(6, Concat({U16(4), split.image}))
      .LongTag(35, Concat({U16(5), U32(static_cast<std::uint32_t>(jpeg3.size())), jpeg3, alpha}))
      // MP3, 44 kHz stereo; ADPCM, 11 kHz mono; a format that names nothing.
      .Tag(14, Concat({U16(6), U8(0x2F), U32(2304), U16(0), Bytes(40, 0xFF)}))
      .Tag(14, Concat({U16(7), U8(0x16), U32(90), Bytes(40, 0x40)}))
      .Tag(14, Concat({U16(8), U8(0xF2), U32(100), Bytes(8, 0)}))
      // A stream of 16-bit little-endian PCM at 22 kHz, stereo, 100 samples
      // a block, in three blocks.
      .Tag(45, Concat({U8(0x0B), U8(0x3B), U16(100)}))
      .LongTag(19, block)
      .LongTag(19, block)
      .LongTag(19, block)
      // Sorenson H.263, 176 × 144, 30 frames announced.
      .Tag(60, Concat({U16(9), U16(30), U16(176), U16(144), U8(0), U8(2)}))
      .Tag(87, Concat({U16(10), U32(0), test::Text("data")}))
      // Whole picture files in a JPEG tag and in binary data.
      .LongTag(21, Concat({U16(11), png}))
      .LongTag(21, Concat({U16(12), gif}))
      .LongTag(87, Concat({U16(13), U32(0), gif}))
      .LongTag(87, Concat({U16(14), U32(0), test::EncodeJpeg(test::TestPicture(10, 20))}));
  return movie.End().Fws();
}

struct Opened {
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
};

std::unique_ptr<Opened> Open(const Bytes& movie, ExtractMode mode) {
  auto o = std::make_unique<Opened>();
  SwfExtractor(o->catalogue, o->ui, Limits{}, mode).ExtractSwfFromBytes(movie);
  return o;
}

ItemFacts Picture(std::uint32_t width, std::uint32_t height) {
  ItemFacts f;
  f.width = width;
  f.height = height;
  return f;
}

ItemFacts Sound(std::optional<std::string> format, std::optional<std::uint32_t> rate,
                std::optional<std::uint8_t> channels, std::uint64_t samples) {
  ItemFacts f;
  f.format = std::move(format);
  f.rate = rate;
  f.channels = channels;
  f.samples = samples;
  return f;
}

void ExpectFacts(const ItemFacts& got, const ItemFacts& want) {
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(got.format, want.format);
  EXPECT_EQ(got.rate, want.rate);
  EXPECT_EQ(got.channels, want.channels);
  EXPECT_EQ(got.samples, want.samples);
  EXPECT_EQ(got.codec, want.codec);
  EXPECT_EQ(got.frames, want.frames);
  EXPECT_EQ(got.frame_rate, want.frame_rate);
}

TEST(ItemFacts, EachKindTellsWhatItsTagsState) {
  ItemFacts video;
  video.width = 176;
  video.height = 144;
  video.codec = "h263";
  video.frames = 30;
  video.frame_rate = 12.0;
  struct Case {
    const char* line;
    ItemFacts facts;
  };
  // The stream's line and the sound of no known format are the default
  // mode's own; full mode names the rest alike.
  const std::vector<Case> both = {
      {"1.BMP", Picture(3, 2)},
      {"3a21.JPG", Picture(24, 16)},   // from the JPEG's frame header
      {"4a6.JPG", Picture(40, 8)},     // completed by the JPEGTables before it
      {"5a35.JPG", Picture(32, 8)},
      {"6.MP3", Sound("mp3", 44100, 2, 2304)},
      {"7.WAV", Sound("adpcm", 11025, 1, 90)},
      {"11a21.PNG", Picture(9, 4)},  // from the PNG's IHDR
      {"12a21.GIF", Picture(6, 3)},  // from the GIF's logical screen
  };
  const std::vector<Case> default_only = {
      {"8.WAV", Sound(std::nullopt, std::nullopt, std::nullopt, 100)},  // the extension of the sound before it
      {"0", Sound("pcm-le", 22050, 2, 300)},
  };
  const std::vector<Case> full_only = {
      {"2.PNG", Picture(5, 7)},
      {"5a35.alpha.PNG", Picture(32, 8)},
      {"8", Sound(std::nullopt, std::nullopt, std::nullopt, 100)},
      {"0.WAV", Sound("pcm-le", 22050, 2, 300)},
      {"9.FLV", video},
      {"10.BIN", ItemFacts{}},
      {"13.GIF", Picture(6, 3)},
      {"14.JPG", Picture(10, 20)},
  };
  const Bytes movie = EveryKind();
  for (const ExtractMode mode : {ExtractMode::kDefault, ExtractMode::kAllMedia}) {
    const auto o = Open(movie, mode);
    SCOPED_TRACE(mode == ExtractMode::kDefault ? "default mode" : "full mode");
    EXPECT_TRUE(o->ui.problems.empty());
    std::vector<Case> cases = both;
    const std::vector<Case>& own = mode == ExtractMode::kDefault ? default_only : full_only;
    cases.insert(cases.end(), own.begin(), own.end());
    EXPECT_EQ(o->catalogue.ItemCount(), cases.size());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      const Item* item = nullptr;
      for (const Item& i : o->catalogue.ResourceItems())
        if (i.line == c.line) item = &i;
      ASSERT_NE(item, nullptr);
      ExpectFacts(item->facts, c.facts);
    }
  }
}

}  // namespace
}  // namespace quarrimo
