// SPDX-License-Identifier: GPL-3.0-or-later
// The movie's bitmaps as bitmap fills draw with them: the record the walk
// keeps of its image tags, and their decoding into premultiplied RGBA, once
// each, within the budget, with the reason for each one that cannot be had.
// The imaging tests check the pixels against Qt's readers.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/jpeg_decoder.h"
#include "codec/png_writer.h"
#include "extract/movie_bitmaps.h"
#include "gif_fixtures.h"
#include "jpeg_fixtures.h"
#include "movie_walk.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::SwfBuilder;
using test::U16;
using test::U32;
using test::U8;
using test::WalkedMovie;

constexpr std::uint16_t kDefineBits = 6, kJpegTables = 8, kLossless = 20, kJpeg2 = 21, kJpeg3 = 35, kLossless2 = 36;

Bytes Jpeg3(std::uint16_t id, const Bytes& data, const Bytes& alpha_zlib) {
  return Concat({U16(id), U32(static_cast<std::uint32_t>(data.size())), data, alpha_zlib});
}

Bytes Lossless(std::uint16_t id, std::uint8_t format, std::uint16_t width, std::uint16_t height,
               std::optional<std::uint8_t> table_size, const Bytes& compressed) {
  Bytes head = Concat({U16(id), U8(format), U16(width), U16(height)});
  if (table_size) head.push_back(*table_size);
  return Concat({head, compressed});
}

// The RGB a complete JPEG file decodes to, as premultiplied opaque RGBA.
Bytes OpaqueRgba(const Bytes& jpeg) {
  const ByteView pieces[] = {jpeg};
  const DecodedPixels rgb = DecodeJpeg(pieces, Limits{}.decoded_pixels);
  Bytes rgba;
  for (std::size_t i = 0; i < rgb.rgb.size(); i += 3)
    rgba.insert(rgba.end(), {rgb.rgb[i], rgb.rgb[i + 1], rgb.rgb[i + 2], 0xFF});
  return rgba;
}

// DefineBits with its tables wherever they come from, and DefineBitsJPEG2/3
// in both of the shapes their data takes, decode as the one complete file
// the same encoder writes of the same picture.
TEST(MovieBitmaps, JpegImagesDecodeAsTheirCompleteFile) {
  const test::Picture picture = test::TestPicture(21, 13);
  const Bytes complete = test::EncodeJpeg(picture);
  const test::AbbreviatedJpeg parts = test::EncodeAbbreviated(picture);
  const Bytes expected = OpaqueRgba(complete);
  struct Case {
    const char* name;
    SwfBuilder movie;
  };
  const Case cases[] = {
      {"DefineBits after its JPEGTables",
       SwfBuilder().LongTag(kJpegTables, parts.tables).LongTag(kDefineBits, Concat({U16(4), parts.image}))},
      {"DefineBits before its JPEGTables",
       SwfBuilder().LongTag(kDefineBits, Concat({U16(4), parts.image})).LongTag(kJpegTables, parts.tables)},
      {"DefineBits with tables of its own and an empty JPEGTables",
       SwfBuilder().Tag(kJpegTables, {}).LongTag(kDefineBits, Concat({U16(4), complete}))},
      {"DefineBitsJPEG2 of a table block and an image block",
       SwfBuilder().LongTag(kJpeg2, Concat({U16(4), parts.tables, parts.image}))},
      {"DefineBitsJPEG2 of one file", SwfBuilder().LongTag(kJpeg2, Concat({U16(4), complete}))},
      {"DefineBitsJPEG3 without an alpha plane", SwfBuilder().LongTag(kJpeg3, Jpeg3(4, complete, {}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = SwfBuilder(c.movie).End().Fws();
    WalkedMovie walked(file);
    const auto source = walked.Source();
    const Bitmap* bitmap = source->Find(4);
    ASSERT_NE(bitmap, nullptr) << ProblemCodeName(source->Failure(4)->code);
    EXPECT_EQ(bitmap->width, 21u);
    EXPECT_EQ(bitmap->height, 13u);
    EXPECT_EQ(bitmap->rgba, expected);
  }
}

// What the formats of the lossless bitmaps mean where Qt's readers of our
// items cannot say: the player's clamping and widening, indices past the
// colour table, and data cut short.
TEST(MovieBitmaps, LosslessPixelsAsThePlayerDrawsThem) {
  struct Case {
    const char* name;
    std::uint16_t code;
    Bytes body;
    Bytes rgba;
  };
  const Case cases[] = {
      {"15-bit colours widened from 0 to 0 and 31 to 255", kLossless,
       Lossless(1, 4, 2, 1, std::nullopt, test::ZlibCompress({0x7F, 0xFF, 0x40, 0x10})),  // 31,31,31 and 16,0,16
       {255, 255, 255, 255, 132, 0, 132, 255}},
      {"premultiplied ARGB kept, a colour above its alpha clamped", kLossless2,
       Lossless(1, 5, 2, 1, std::nullopt, test::ZlibCompress({0x80, 0x40, 0x80, 0x10, 0x20, 0xFF, 0x00, 0x21})),
       {0x40, 0x80, 0x10, 0x80, 0x20, 0x00, 0x20, 0x20}},
      {"index past the table: opaque black", kLossless,
       Lossless(1, 3, 2, 1, 0, test::ZlibCompress({9, 8, 7, 0, 5, 0, 0})), {9, 8, 7, 255, 0, 0, 0, 255}},
      {"index past the table: nothing, with alpha", kLossless2,
       Lossless(1, 3, 2, 1, 0, test::ZlibCompress({90, 8, 7, 60, 0, 5, 0, 0})), {60, 8, 7, 60, 0, 0, 0, 0}},
      {"rows cut short read as zeros: opaque black", kLossless,
       Lossless(1, 5, 1, 2, std::nullopt, test::ZlibCompress({0, 1, 2, 3})), {1, 2, 3, 255, 0, 0, 0, 255}},
      {"rows cut short read as zeros: nothing, with alpha", kLossless2,
       Lossless(1, 5, 1, 2, std::nullopt, test::ZlibCompress({9, 1, 2, 3})), {1, 2, 3, 9, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkedMovie walked(SwfBuilder().Tag(c.code, c.body).End().Fws());
    const auto source = walked.Source();
    const Bitmap* bitmap = source->Find(1);
    ASSERT_NE(bitmap, nullptr) << ProblemCodeName(source->Failure(1)->code);
    EXPECT_EQ(bitmap->rgba, c.rgba);
  }
}

// A bitmap that cannot be had is missing from the fills, and the source says
// why, naming its tag, offset and id as a problem of the walk would.
TEST(MovieBitmaps, WhatCannotBeDecodedIsMissingWithItsReason) {
  const test::Picture picture = test::TestPicture(8, 8);
  const Bytes jpeg = test::EncodeJpeg(picture);
  Bytes png = EncodePng(RgbaPicture{3, 2, Bytes(3 * 2 * 4, 0x80)});
  png[29] ^= 0x01;  // IHDR's CRC
  const Bytes gif = test::EncodeGif(6, 4);
  const Bytes corrupt_zlib = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    const char* name;
    std::uint16_t code;
    Bytes body;
    ProblemCode problem;
  };
  const Case cases[] = {
      {"lossless data the inflater rejects", kLossless, Lossless(7, 5, 4, 4, std::nullopt, corrupt_zlib),
       MediaCode::kBitmapDataCorrupt},
      {"a format value that names none", kLossless, Lossless(7, 6, 4, 4, std::nullopt, test::ZlibCompress({1})),
       MediaCode::kBitmapFormatUnknown},
      {"15-bit colours with alpha", kLossless2, Lossless(7, 4, 4, 4, std::nullopt, test::ZlibCompress({1})),
       MediaCode::kBitmapFormatUnknown},
      {"no pixels", kLossless2, Lossless(7, 5, 0, 4, std::nullopt, test::ZlibCompress({1})),
       MediaCode::kBitmapEmpty},
      {"JPEG data the decoder rejects", kJpeg2,
       Concat({U16(7), Bytes(jpeg.begin(), jpeg.begin() + 20), Bytes(40, 0x11), {0xFF, 0xDA}}),
       MediaCode::kJpegRejected},
      {"JPEG data without a scan", kJpeg2, Concat({U16(7), Bytes(jpeg.begin(), jpeg.begin() + 20)}),
       MediaCode::kJpegNoScan},
      {"an alpha plane shorter than the picture", kJpeg3, Jpeg3(7, jpeg, test::ZlibCompress(Bytes(63, 0x80))),
       MediaCode::kAlphaPlaneDamaged},
      {"a damaged alpha plane", kJpeg3, Jpeg3(7, jpeg, corrupt_zlib), MediaCode::kAlphaPlaneDamaged},
      {"a PNG file libpng rejects", kJpeg2, Concat({U16(7), png}), MediaCode::kPictureUndecodable},
      {"a GIF file cut before its picture", kJpeg2, Concat({U16(7), Bytes(gif.begin(), gif.begin() + 800)}),
       MediaCode::kPictureUndecodable},
      {"a body too short for its record", kJpeg3, Concat({U16(7), U16(0)}), ReadCode::kTagTruncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = SwfBuilder().LongTag(c.code, c.body).End().Fws();
    WalkedMovie walked(file);
    const auto source = walked.Source();
    EXPECT_EQ(source->Failure(7), nullptr);  // not asked for yet
    EXPECT_EQ(source->Find(7), nullptr);
    const Problem* why = source->Failure(7);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(ProblemCodeName(why->code), ProblemCodeName(c.problem));
    EXPECT_EQ(why->tag, c.code);
    EXPECT_EQ(why->offset, 21u);  // the first tag of the builder's movie
    EXPECT_EQ(why->character, 7);
    EXPECT_EQ(source->Find(7), nullptr);  // asked again: the same answer, not tried again
  }
}

// Ids of other characters (a shape here) and of no character at all are no
// bitmaps, and no failure either.
TEST(MovieBitmaps, AnIdThatNamesNoBitmapIsNoneAndNoFailure) {
  const Bytes shape = Concat({U16(5), test::Rect(1), U8(0), U8(0), U8(0)});  // DefineShape, no styles, no records
  WalkedMovie walked(SwfBuilder().Tag(2, shape).Tag(kLossless, Lossless(6, 5, 1, 1, std::nullopt,
                                                                           test::ZlibCompress({0, 1, 2, 3})))
                         .End()
                         .Fws());
  const auto source = walked.Source();
  for (const std::uint16_t id : {std::uint16_t{5}, std::uint16_t{7}, std::uint16_t{0}, std::uint16_t{65535}}) {
    EXPECT_EQ(source->Find(id), nullptr) << id;
    EXPECT_EQ(source->Failure(id), nullptr) << id;
  }
  EXPECT_NE(source->Find(6), nullptr);
}

// Of two characters with one id the player keeps the first; so does the
// record.
TEST(MovieBitmaps, TheFirstOfTwoCharactersWithOneIdIsTheOneDrawn) {
  WalkedMovie walked(SwfBuilder()
                         .Tag(kLossless, Lossless(3, 5, 1, 1, std::nullopt, test::ZlibCompress({0, 10, 20, 30})))
                         .Tag(kLossless2, Lossless(3, 5, 1, 1, std::nullopt, test::ZlibCompress({40, 1, 2, 3})))
                         .End()
                         .Fws());
  const auto source = walked.Source();
  const Bitmap* bitmap = source->Find(3);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->rgba, (Bytes{10, 20, 30, 255}));
}

// Each bitmap is decoded once, held as long as the source lives and booked
// in the movie's budget; one that would not fit, or that has more pixels
// than are ever decoded, is not decoded at all.
TEST(MovieBitmaps, EachBitmapIsDecodedOnceWithinTheBudget) {
  constexpr std::uint32_t kSide = 64, kBytes = kSide * kSide * 4;
  const Bytes rows = test::ZlibCompress(Bytes(kBytes, 0x33));
  const Bytes file = SwfBuilder()
                         .LongTag(kLossless, Lossless(1, 5, kSide, kSide, std::nullopt, rows))
                         .LongTag(kLossless, Lossless(2, 5, kSide, kSide, std::nullopt, rows))
                         .End()
                         .Fws();
  Limits limits;
  // The two items' bookkeeping, one bitmap and half of another.
  limits.memory = 2 * limits.item_bookkeeping + kBytes + kBytes / 2;
  WalkedMovie walked(file, limits);
  ASSERT_EQ(walked.catalogue.ItemCount(), 2u);
  const auto source = walked.Source();
  const Bitmap* first = source->Find(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(source->Find(1), first);
  EXPECT_EQ(source->Find(2), nullptr);
  ASSERT_NE(source->Failure(2), nullptr);
  EXPECT_EQ(source->Failure(2)->code, LimitCode::kOutOfMemory);
  EXPECT_EQ(source->Failure(2)->figures.needed, kBytes);
  // Nothing of the refused one was booked: what is left still takes half a bitmap.
  EXPECT_TRUE(walked.open->memory.Fits(kBytes / 2));
  EXPECT_FALSE(walked.open->memory.Fits(kBytes / 2 + 1));

  Limits few_pixels;
  few_pixels.decoded_pixels = kSide * kSide - 1;
  WalkedMovie large(file, few_pixels);
  const auto refusing = large.Source();
  EXPECT_EQ(refusing->Find(1), nullptr);
  ASSERT_NE(refusing->Failure(1), nullptr);
  EXPECT_EQ(refusing->Failure(1)->code, MediaCode::kPictureTooLarge);
  EXPECT_EQ(refusing->Failure(1)->figures.most, kSide * kSide - 1);
}

// The record holds spans of the movie and keeps it alive, counting each
// JPEGTables once; detached, it holds a copy of its own and the movie can go.
TEST(MovieBitmaps, TheRecordKeepsTheMovieOrACopyOfWhatItUses) {
  const test::Picture picture = test::TestPicture(16, 8);
  const test::AbbreviatedJpeg parts = test::EncodeAbbreviated(picture);
  const Bytes image = Concat({U16(1), parts.image});
  const Bytes other = Concat({U16(2), parts.image});
  std::shared_ptr<MovieBitmaps> record;
  std::weak_ptr<const void> movie;
  {
    WalkedMovie walked(SwfBuilder().LongTag(kJpegTables, parts.tables).LongTag(kDefineBits, image)
                           .LongTag(kDefineBits, other)
                           .End()
                           .Fws());
    record = walked.state.bitmaps;
    movie = walked.movie.data;
    EXPECT_EQ(record->Source(), walked.movie.data.get());
    EXPECT_EQ(record->SourceSize(), walked.movie.data->size());
    EXPECT_EQ(record->BorrowedSize(), image.size() + other.size() + parts.tables.size() - 4);
  }
  EXPECT_FALSE(movie.expired());
  record->Detach();
  EXPECT_TRUE(movie.expired());
  EXPECT_EQ(record->Source(), nullptr);
  MemoryBudget budget;
  MovieBitmapSource source(record, budget, Limits{});
  for (const std::uint16_t id : {std::uint16_t{1}, std::uint16_t{2}}) {
    const Bitmap* bitmap = source.Find(id);
    ASSERT_NE(bitmap, nullptr) << id;
    EXPECT_EQ(bitmap->rgba, OpaqueRgba(test::EncodeJpeg(picture))) << id;
  }
}

}  // namespace
}  // namespace quarrimo
