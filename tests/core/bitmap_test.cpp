// SPDX-License-Identifier: GPL-3.0-or-later
// DefineBitsLossless into BMP file images: headers and sizes per format, row
// order, colour order, short and broken compressed data, and the tags that
// make no item.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "extract/bitmap_handler.h"
#include "extract/catalogue.h"
#include "recording_front_end.h"
#include "extract/extractor.h"
#include "extract/walk_state.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::RecordingFrontEnd;
using test::SwfBuilder;
using test::U16;
using test::U8;

// A DefineBitsLossless body; `table_size` is BitmapColorTableSize (format 3).
Bytes Lossless(std::uint16_t id, std::uint8_t format, std::uint16_t width, std::uint16_t height,
               std::optional<std::uint8_t> table_size, const Bytes& compressed) {
  // The fixed part is 7 bytes: id 2, format 1, width 2, height 2. With no table_size nothing is
  // written in its place, so for formats 4 and 5 the compressed data starts at byte 7, and for
  // format 3 at byte 8.
  Bytes head = Concat({U16(id), U8(format), U16(width), U16(height)});
  if (table_size) head.push_back(*table_size);
  return Concat({head, compressed});
}

// The step of 37 is odd, so the values wrap modulo 256 and repeat only after 256 bytes.
// Neighbouring rows therefore differ, and a row copied to the wrong place shows. With seed 1 the
// bytes run 1, 38, 75, 112 and so on; byte 7 is 260 - 256 = 4.
Bytes Pattern(std::size_t n, std::uint8_t seed = 1) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + 37 * i);
  return out;
}

// A zlib stream of one stored (uncompressed) block holds data byte k at 7 + k.
// Cutting that stream at 7 + k yields exactly k bytes.
Bytes StoredCut(const Bytes& data, std::size_t k) {
  // Level 0 makes zlib store the bytes as they are, behind 2 bytes of stream header and 5 of block
  // header. With k equal to data.size() only the checksum at the end is cut off; k must not be
  // larger than that.
  const Bytes stream = test::ZlibCompress(data, 0);
  return Bytes(stream.begin(), stream.begin() + static_cast<long>(7 + k));
}

// What one extraction leaves behind. Bmp() gives an empty result for a line that has no item or
// one of another kind, so a test's size check fails before any header field is read. It returns a
// copy, which lets a caller use it on a temporary Extracted.
struct Extracted {
  bool ok = false;
  RecordingFrontEnd ui;
  Catalogue catalogue;

  Bytes Bmp(std::size_t line) const {
    const Item* item = catalogue.Entry(line);
    if (item == nullptr || item->kind != ItemKind::kBitmap) return {};
    const ByteView bytes = item->bytes.Contiguous();
    return Bytes(bytes.begin(), bytes.end());
  }
};

// The extractor writes into the catalogue and the front end held by the result, and both it and
// the movie's bytes are gone on return. Tests look only at what the result holds.
std::unique_ptr<Extracted> Extract(const SwfBuilder& movie) {
  auto e = std::make_unique<Extracted>();
  SwfExtractor extractor(e->catalogue, e->ui);
  e->ok = extractor.ExtractSwfFromBytes(movie.Fws());
  return e;
}

std::unique_ptr<Extracted> ExtractOne(const Bytes& body) { return Extract(SwfBuilder().Tag(20, body).End()); }

// Neither this nor Field16 checks the length, so a test must first assert that the BMP is long
// enough.
std::uint32_t Field32(const Bytes& bmp, std::size_t at) { return LoadLe32(bmp.data() + at); }
std::uint16_t Field16(const Bytes& bmp, std::size_t at) { return LoadLe16(bmp.data() + at); }

// Table size 1 means 2 entries, so the inflated data is 2 × 3 bytes of colours and 2 rows of 4
// bytes, 14 in all. In the BMP each entry takes 4 bytes: the pixels start at 14 + 40 + 8 = 62 and
// the file ends at 62 + 8 = 70. The padding bytes 0xEE and 0xDD are not zero, which shows that
// they are copied and not cleared.
TEST(LosslessBitmap, WorkedExampleFormat3Width3Height2) {
  // Colour table of 2 entries, then two rows of 3 indices padded to 4 bytes.
  const Bytes inflated = {0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0, 0, 1, 0, 0xEE, 1, 1, 0, 0xDD};
  auto e = ExtractOne(Lossless(7, 3, 3, 2, 1, test::ZlibCompress(inflated)));
  const Bytes expected = Concat({
      {'B', 'M'}, test::U32(70), U16(0), U16(0), test::U32(62),              // file header
      test::U32(40), test::U32(3), test::U32(2), U16(1), U16(8),              // info header ...
      test::U32(0), test::U32(0), test::U32(0), test::U32(0),                 // ... biClrUsed: the
      test::U32(2), test::U32(0),                                             // 2 entries held
      {0x30, 0x20, 0x10, 0, 0xC0, 0xB0, 0xA0, 0},                             // palette: blue, green, red, 0
      {1, 1, 0, 0xDD},                                                         // the second row first
      {0, 1, 0, 0xEE},
  });
  EXPECT_EQ(e->Bmp(0), expected);
  EXPECT_EQ(e->ui.lines, std::vector<std::string>{"7.BMP"});
  EXPECT_TRUE(e->ui.messages.empty());
}

TEST(LosslessBitmap, HeadersAndSizesPerFormat) {
  struct Case {
    const char* name;
    std::uint8_t format;
    std::uint16_t width, height;
    std::optional<std::uint8_t> table_size;
    std::size_t n;  // inflated size
    std::uint32_t off_bits, file_size;
    std::uint16_t bit_count;
    std::size_t row_length;
  };
  // Rows are padded to a multiple of 4 bytes in the movie and in the BMP alike. Width 5 in format
  // 3 gives rows of 8: inflated 2 × 3 + 2 × 8 = 22, pixels at 54 + 2 × 4 = 62, file size 62 + 16 =
  // 78. Width 3 in format 4 is 6 bytes, padded to 8, and so 54 + 2 × 8 = 70.
  const Case cases[] = {
      {"format 3, width a multiple of 4", 3, 4, 3, 0, 3 + 12, 58, 70, 8, 4},
      {"format 3, width 5: rows of 8", 3, 5, 2, 1, 6 + 16, 62, 78, 8, 8},
      {"format 3, 256-entry palette", 3, 2, 2, 255, 768 + 8, 1078, 1086, 8, 4},
      {"format 4, width 3: W2 4", 4, 3, 2, std::nullopt, 16, 54, 70, 16, 8},
      {"format 4, width 4", 4, 4, 1, std::nullopt, 8, 54, 62, 16, 8},
      {"format 5, width 3", 5, 3, 2, std::nullopt, 24, 54, 78, 32, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes inflated = Pattern(c.n);
    auto e = ExtractOne(Lossless(1, c.format, c.width, c.height, c.table_size, test::ZlibCompress(inflated)));
    const Bytes bmp = e->Bmp(0);
    // An assertion that ends the test, because the field reads and row comparisons below rely on
    // this size.
    ASSERT_EQ(bmp.size(), c.file_size);
    EXPECT_EQ(Field16(bmp, 0), 0x4D42);  // "BM"
    EXPECT_EQ(Field32(bmp, 2), c.file_size);
    EXPECT_EQ(Field32(bmp, 6), 0u);  // both reserved words
    EXPECT_EQ(Field32(bmp, 10), c.off_bits);
    EXPECT_EQ(Field32(bmp, 14), 40u);
    EXPECT_EQ(Field32(bmp, 18), c.width);
    EXPECT_EQ(Field32(bmp, 22), c.height);
    EXPECT_EQ(Field16(bmp, 26), 1);
    EXPECT_EQ(Field16(bmp, 28), c.bit_count);
    // biClrUsed counts a palette shorter than 256 entries; every other field is 0.
    const std::uint32_t entries = c.table_size ? *c.table_size + 1u : 0u;
    EXPECT_EQ(Field32(bmp, 46), entries < 256 ? entries : 0u);
    // Covers the 32-bit fields at 30, 34, 38, 42 and 50; biClrUsed at 46 has been checked above.
    for (std::size_t at = 30; at < 54; at += 4) {
      if (at != 46) {
        EXPECT_EQ(Field32(bmp, at), 0u) << "offset " << at;
      }
    }
    EXPECT_EQ(c.file_size - c.off_bits, c.row_length * c.height);
    // Formats 4 and 5 change the order of the bytes inside each pixel, so a plain comparison of
    // rows holds for format 3 alone. The other two are covered by the colour test below.
    if (c.format == 3) {
      // Rows leave unchanged, last row first.
      const std::size_t table = c.n - c.row_length * c.height;
      for (std::size_t k = 0; k < c.height; ++k) {
        const std::size_t from = table + (c.height - 1 - k) * c.row_length;
        EXPECT_TRUE(std::equal(inflated.begin() + static_cast<long>(from),
                               inflated.begin() + static_cast<long>(from + c.row_length),
                               bmp.begin() + static_cast<long>(c.off_bits + k * c.row_length)))
            << "BMP row " << k;
      }
    }
  }
}

TEST(LosslessBitmap, ColoursEnterTheBmpInItsOwnByteOrder) {
  struct Case {
    const char* name;
    Bytes body;
    Bytes pixels;  // what the BMP holds from bfOffBits on
  };
  // Bodies are in the movie's byte order, top row first, and the expected pixels in the BMP's,
  // bottom row first. In the format 4 case the second row, 00 1F 12 34, therefore comes out first,
  // as 1F 00 34 12.
  const Case cases[] = {
      {"format 3: palette entries become blue, green, red, 0",
       Lossless(1, 3, 1, 1, 0, test::ZlibCompress({0x10, 0x20, 0x30, 0, 0, 0, 0})), {0, 0, 0, 0}},
      // 0x7C00 is pure red in 0RRRRRGG GGGBBBBB; the movie writes it high byte first.
      {"format 4: words byte-swapped into little-endian",
       Lossless(1, 4, 2, 2, std::nullopt, test::ZlibCompress({0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x12, 0x34})),
       {0x1F, 0x00, 0x34, 0x12, 0x00, 0x7C, 0xE0, 0x03}},
      {"format 5: reserved, red, green, blue become blue, green, red, 0",
       Lossless(1, 5, 2, 1, std::nullopt, test::ZlibCompress({0xFF, 0x10, 0x20, 0x30, 0x80, 0xA0, 0xB0, 0xC0})),
       {0x30, 0x20, 0x10, 0, 0xC0, 0xB0, 0xA0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bmp = ExtractOne(c.body)->Bmp(0);
    ASSERT_GE(bmp.size(), 54u);
    // Taking the offset from the header skips the palette in format 3, where the pixels start at
    // 58 and not at 54.
    const std::size_t off = Field32(bmp, 10);
    EXPECT_EQ(Bytes(bmp.begin() + static_cast<long>(off), bmp.end()), c.pixels);
  }
  // The pixels of the format 3 case are just index 0 and padding, so its colour has to be checked
  // in the palette, at 54 to 57. This relies on that case staying first in the array.
  const Bytes palette = ExtractOne(cases[0].body)->Bmp(0);
  EXPECT_EQ(Bytes(palette.begin() + 54, palette.begin() + 58), (Bytes{0x30, 0x20, 0x10, 0x00}));
}

// Whatever the data leaves out reads as zeros, as if the inflated data had
// been padded to its full size; the missing rows are the bottom of the
// picture, so they come first in the BMP.
TEST(LosslessBitmap, ShortDataLeavesZeros) {
  const Bytes full5 = {0xFF, 0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66,   // row 0
                       0xFF, 0x77, 0x88, 0x99, 0xFF, 0xAA, 0xBB, 0xCC};  // row 1
  struct Case {
    const char* name;
    Bytes body;
    Bytes from_palette;  // the BMP from offset 54 on
  };
  // Cut at 10 bytes, the format 5 stream still holds row 0 and then FF 77, the reserved byte and
  // the red of the next pixel. That pixel becomes 0, 0, 77, 0 and the one after it all zeros. In
  // the format 4 case a row is one 2-byte pixel and 2 bytes of padding, and the padding is swapped
  // as well: 1 2 3 4 becomes 2 1 4 3.
  const Case cases[] = {
      {"format 3: complete stream holding the table and the top row only",
       Lossless(2, 3, 4, 3, 0, test::ZlibCompress({1, 2, 3, 9, 8, 7, 6})),
       Concat({{3, 2, 1, 0}, Bytes(8, 0), {9, 8, 7, 6}})},
      {"format 3: colour table cut inside its second entry",
       Lossless(2, 3, 1, 1, 1, test::ZlibCompress({1, 2, 3, 4})), Concat({{3, 2, 1, 0, 0, 0, 4, 0}, Bytes(4, 0)})},
      {"format 5: stream cut in the middle of row 1's first pixel",
       Lossless(2, 5, 2, 2, std::nullopt, StoredCut(full5, 10)),
       {0, 0, 0x77, 0, 0, 0, 0, 0, 0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0}},
      {"format 4: stream cut after the first byte of the last row",
       Lossless(2, 4, 1, 2, std::nullopt, StoredCut({1, 2, 3, 4, 0x7C}, 5)),
       {0, 0x7C, 0, 0, 2, 1, 4, 3}},
      {"format 5: no compressed data at all", Lossless(2, 5, 1, 2, std::nullopt, {}), Bytes(8, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = ExtractOne(c.body);
    // Missing data still makes an item and gives no message, unlike data that zlib rejects, which
    // the next tests cover.
    EXPECT_EQ(e->ui.lines, std::vector<std::string>{"2.BMP"});
    EXPECT_TRUE(e->ui.messages.empty());
    const Bytes bmp = e->Bmp(0);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.end()), c.from_palette);
  }
}

TEST(LosslessBitmap, TagsThatMakeNoItem) {
  // These two valid pictures go before and after each case's tag. Item 9 in the list proves that
  // the walk went on past the tag that made nothing.
  const Bytes good = Lossless(1, 5, 1, 1, std::nullopt, test::ZlibCompress({0, 1, 2, 3}));
  const Bytes last = Lossless(9, 5, 1, 1, std::nullopt, test::ZlibCompress({0, 1, 2, 3}));
  struct Case {
    const char* name;
    Bytes body;
    std::optional<ProblemCode> problem;  // nothing for a silent skip
  };
  const Case cases[] = {
      {"format 6", Lossless(5, 6, 2, 2, std::nullopt, test::ZlibCompress(Bytes(16, 1))), std::nullopt},
      {"format 0", Lossless(5, 0, 2, 2, std::nullopt, test::ZlibCompress(Bytes(16, 1))), std::nullopt},
      // Nothing to picture, but not without a word.
      {"height 0", Lossless(5, 5, 2, 0, std::nullopt, test::ZlibCompress(Bytes(16, 1))), MediaCode::kBitmapEmpty},
      {"width 0", Lossless(5, 3, 0, 2, 0, test::ZlibCompress(Bytes(16, 1))), MediaCode::kBitmapEmpty},
      {"data zlib rejects", Lossless(5, 5, 2, 2, std::nullopt, test::Text("this is no zlib stream")),
       MediaCode::kBitmapDataCorrupt},
      {"body too short for its header", Concat({U16(5), U8(3), U16(1)}), ReadCode::kTagTruncated},
      {"format 3 without its colour table size", Concat({U16(5), U8(3), U16(1), U16(1)}), ReadCode::kTagTruncated},
      // 4 × 65535 × 65535 bytes: more than a BMP's 32-bit size can say.
      {"too big for a BMP", Lossless(5, 5, 65535, 65535, std::nullopt, test::ZlibCompress(Bytes(64, 0))),
       MediaCode::kBitmapTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Extract(SwfBuilder().Tag(20, good).LongTag(20, c.body).Tag(20, last).End());
    // A skipped tag does not make the whole movie fail, even when it is reported as a problem.
    EXPECT_TRUE(e->ok);
    EXPECT_EQ(e->ui.lines, (std::vector<std::string>{"1.BMP", "9.BMP"}));
    if (!c.problem) {
      EXPECT_TRUE(e->ui.problems.empty());
    } else {
      ASSERT_EQ(e->ui.problems.size(), 1u);
      EXPECT_EQ(e->ui.problems[0].code, *c.problem);
      EXPECT_EQ(e->ui.problems[0].tag, 20);
    }
  }
}

TEST(LosslessBitmap, CorruptDataPartWayMakesNoItem) {
  const Bytes data = Pattern(4 * 64 * 64);
  Bytes corrupt = test::ZlibCompress(data);
  // XOR with a value other than zero changes a byte whatever it was, so the damage does not depend
  // on how zlib packed the data. It lies in the middle of the stream, after a part that can still
  // be inflated; even so no partly filled picture may be listed.
  corrupt[corrupt.size() / 2] ^= 0x5A;
  corrupt[corrupt.size() / 2 + 1] ^= 0xA5;
  auto e = Extract(SwfBuilder()
                       .Tag(20, Lossless(1, 5, 1, 1, std::nullopt, test::ZlibCompress({0, 1, 2, 3})))
                       .LongTag(20, Lossless(2, 5, 64, 64, std::nullopt, corrupt))
                       .End());
  EXPECT_EQ(e->ui.lines, std::vector<std::string>{"1.BMP"});
  EXPECT_EQ(e->ui.codes(), std::vector<ProblemCode>{MediaCode::kBitmapDataCorrupt});
}

TEST(LosslessBitmap, ItemsInOrderWithTheirOriginAndTheImageCharacterId) {
  Catalogue catalogue;
  RecordingFrontEnd ui;
  WalkState state;
  const Limits limits;
  std::vector<Problem> problems;
  // The handler is called here without an extractor, so that the state can be looked at after each
  // tag.
  OpenContext open(limits, ExtractMode::kDefault, catalogue, ui, problems);
  TagContext ctx(open, state, {}, {});
  const Bytes bodies[] = {Lossless(7, 5, 1, 1, std::nullopt, test::ZlibCompress({0, 1, 2, 3})),
                          Lossless(12, 6, 1, 1, std::nullopt, {}),  // no item, but the id is taken
                          Lossless(65535, 3, 1, 1, 0, test::ZlibCompress({1, 2, 3, 4}))};
  const std::uint16_t ids[] = {7, 12, 65535};
  for (std::size_t i = 0; i < std::size(bodies); ++i) {
    DefineBitsLosslessHandler(ctx, Tag{20, 100 * i, bodies[i]});
    // The id is recorded for the format 6 body too, although it makes no item.
    EXPECT_EQ(state.image_id, ids[i]);
  }
  EXPECT_EQ(ui.lines, (std::vector<std::string>{"7.BMP", "65535.BMP"}));
  for (std::size_t line = 0; line < 2; ++line) {
    const Item* item = catalogue.Entry(line);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, ItemKind::kBitmap);
    EXPECT_EQ(item->bytes.Size(), line == 0 ? 58u : 62u);
    EXPECT_EQ(item->origin.tag, 20);
    EXPECT_EQ(item->origin.character, ids[2 * line]);
    EXPECT_EQ(item->origin.offset, 200u * line);
  }
}

}  // namespace
}  // namespace quarrimo
