// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG decoder (the header alone, or the whole picture, over data in
// pieces) and the segment-aware marker walk.

#include <gtest/gtest.h>

#include <stdexcept>

#include <jerror.h>

#include "codec/jpeg_decoder.h"
#include "codec/jpeg_segments.h"
#include "jpeg_fixtures.h"
#include "platform/limits.h"

namespace quarrimo {
namespace {

using test::AbbreviatedJpeg;
using test::Bytes;
using test::Concat;
using test::EncodeAbbreviated;
using test::EncodeJpeg;
using test::LastSos;
using test::MeanDifference;
using test::Picture;
using test::TestPicture;

constexpr std::uint64_t kMaxPixels = Limits{}.decoded_pixels;

// The bytes as the decoder takes them: here in one piece, or cut in two.
std::vector<ByteView> One(const Bytes& bytes) { return {ByteView(bytes)}; }
std::vector<ByteView> Halves(const Bytes& bytes) {
  const ByteView all(bytes);
  return {all.first(bytes.size() / 2), all.subspan(bytes.size() / 2)};
}

// What an RGB screen shows for each picture kind: grey spread to three
// channels; CMYK as Adobe stores it (inverted), so light = value × K / 255.
Bytes ShownAsRgb(const Picture& p) {
  if (p.components == 3) return p.pixels;
  Bytes rgb;
  for (std::size_t i = 0; i < p.pixels.size(); i += static_cast<std::size_t>(p.components))
    for (int c = 0; c < 3; ++c)
      rgb.push_back(p.components == 1 ? p.pixels[i]
                                      : static_cast<std::uint8_t>(p.pixels[i + c] * p.pixels[i + 3] / 255));
  return rgb;
}

TEST(JpegDecoder, HeaderGivesTheSizeAndDecodeShowsThePicture) {
  struct Case {
    const char* name;
    Picture picture;
    test::JpegOptions options;
  };
  const Case cases[] = {
      {"baseline RGB", TestPicture(40, 24), {}},
      {"odd size", TestPicture(17, 9), {}},
      {"progressive", TestPicture(40, 24), test::JpegOptions().Progressive()},
      {"greyscale", TestPicture(32, 16, 1), {}},
      {"CMYK with the Adobe segment", TestPicture(24, 16, 4), {}},
      {"EXIF thumbnail inside", TestPicture(40, 24), test::JpegOptions().Thumbnail(EncodeJpeg(TestPicture(8, 8)))},
  };
  for (const Case& c : cases) {
    const Bytes bytes = EncodeJpeg(c.picture, c.options);
    const JpegSize size = ReadJpegHeader(One(bytes));
    EXPECT_EQ(size.width, c.picture.width) << c.name;
    EXPECT_EQ(size.height, c.picture.height) << c.name;

    // Pieces decode exactly as the same bytes joined.
    const DecodedPixels px = DecodeJpeg(One(bytes), kMaxPixels);
    EXPECT_EQ(DecodeJpeg(Halves(bytes), kMaxPixels).rgb, px.rgb) << c.name;
    EXPECT_EQ(px.width, c.picture.width) << c.name;
    EXPECT_EQ(px.height, c.picture.height) << c.name;
    EXPECT_EQ(px.warnings, 0) << c.name;
    EXPECT_LT(MeanDifference(px, ShownAsRgb(c.picture)), 10.0) << c.name;

    // Decoded four bytes a pixel: the same colours, an opaque alpha.
    const DecodedPixels rgba = DecodeJpegRgba(Halves(bytes), kMaxPixels);
    ASSERT_EQ(rgba.rgb.size(), px.rgb.size() / 3 * 4) << c.name;
    Bytes widened;
    for (std::size_t i = 0; i < px.rgb.size(); i += 3)
      widened.insert(widened.end(), {px.rgb[i], px.rgb[i + 1], px.rgb[i + 2], 255});
    EXPECT_EQ(rgba.rgb, widened) << c.name;
  }
}

TEST(JpegDecoder, RejectedHeaderThrowsTheDecodersMessageNumber) {
  const AbbreviatedJpeg split = EncodeAbbreviated(TestPicture(16, 16));
  const Bytes whole = EncodeJpeg(TestPicture(16, 16));
  struct Case {
    const char* name;
    Bytes bytes;
    int code;
  };
  const Case cases[] = {
      {"nothing", {}, JERR_INPUT_EMPTY},
      {"a PNG", Concat({{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, Bytes(20, 0)}), JERR_NO_SOI},
      {"tables only", split.tables, JERR_NO_IMAGE},
      {"erroneous header in front", Concat({{0xFF, 0xD9, 0xFF, 0xD8}, whole}), JERR_NO_SOI},
      {"two blocks as Flash stores them", Concat({split.tables, split.image}), JERR_NO_IMAGE},
      {"SOS before any frame header", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00},
       JERR_SOS_NO_SOF},
      {"cut off before its scan", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(LastSos(whole))),
       JERR_SOF_NO_SOS},
  };
  for (const Case& c : cases) {
    try {
      ReadJpegHeader(One(c.bytes));
      ADD_FAILURE() << c.name << ": read";
    } catch (const CodecError& e) {
      EXPECT_EQ(e.kind(), CodecFailure::kJpegRejected) << c.name;
      EXPECT_EQ(e.figures().number, static_cast<std::uint64_t>(c.code)) << c.name;
      EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(c.code)) << c.name;
    }
  }
}

TEST(JpegDecoder, ImageWithoutItsTablesReadsButCannotBeDrawn) {
  // Why the tables matter: the header of a bare image block reads fine, but
  // no decoder can show it.
  const Bytes image = EncodeAbbreviated(TestPicture(16, 16)).image;
  EXPECT_EQ(ReadJpegHeader(One(image)).width, 16);
  try {
    DecodeJpeg(One(image), kMaxPixels);
    ADD_FAILURE() << "decoded";
  } catch (const CodecError& e) {
    EXPECT_EQ(e.figures().number, std::uint64_t{JERR_NO_QUANT_TABLE});
  }
}

TEST(JpegDecoder, TruncatedScanStillDecodesToFullSizeWithWarnings) {
  const Bytes whole = EncodeJpeg(TestPicture(64, 64));
  const DecodedPixels px = DecodeJpeg(One(Bytes(whole.begin(), whole.end() - 200)), kMaxPixels);
  EXPECT_EQ(px.width, 64);
  EXPECT_EQ(px.height, 64);
  EXPECT_GT(px.warnings, 0);
}

TEST(JpegDecoder, HugeClaimedSizeIsReadButNotDecoded) {
  // The frame header says 60000 × 60000; the data is a few hundred bytes.
  Bytes bytes = EncodeJpeg(TestPicture(8, 8));
  std::size_t sof = 0;
  while (!(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
  for (std::size_t at : {sof + 5, sof + 7}) {
    bytes[at] = 60000 >> 8;
    bytes[at + 1] = 60000 & 0xFF;
  }
  EXPECT_EQ(ReadJpegHeader(One(bytes)).width, 60000);
  try {
    DecodeJpeg(One(bytes), kMaxPixels);
    ADD_FAILURE() << "decoded";
  } catch (const CodecError& e) {
    EXPECT_EQ(e.figures().number, std::uint64_t{JERR_IMAGE_TOO_BIG});
  }
}

TEST(JpegMarkers, FollowTheSegmentStructure) {
  using M = JpegMarker;
  // A thumbnail inside APP1, a DQT whose values hold FF D8 and FF DA, a scan
  // with a stuffed zero and a restart, a fill byte, a stray byte, and a
  // second block after the first EOI.
  const Bytes app1 = {0xFF, 0xE1, 0x00, 0x08, 0xFF, 0xD8, 0xFF, 0xDA, 0xFF, 0xD9};
  const Bytes dqt = {0xFF, 0xDB, 0x00, 0x06, 0x00, 0xFF, 0xD8, 0xFF};
  const Bytes sos = {0xFF, 0xDA, 0x00, 0x03, 0x00};
  const Bytes scan = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD3, 0x56, 0xFF, 0xFF, 0xD9};
  struct Case {
    const char* name;
    Bytes data;
    std::vector<M> expected;
  };
  const Case cases[] = {
      {"segments hide what their payload holds", Concat({{0xFF, 0xD8}, app1, dqt, sos, scan}),
       {{0, 0xD8}, {2, 0xE1}, {12, 0xDB}, {20, 0xDA}, {33, 0xD9}}},
      {"erroneous header in front", {0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8}, {{0, 0xD9}, {2, 0xD8}, {4, 0xD8}}},
      {"the walk goes on after EOI, over stray bytes", {0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x41, 0xFF, 0xD8},
       {{0, 0xD8}, {2, 0xD9}, {6, 0xD8}}},
      {"a length past the end stops the walk", {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 0xFF, 0xD9},
       {{0, 0xD8}, {2, 0xE0}}},
      {"a length below 2 is no segment", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD8},
       {{0, 0xD8}, {2, 0xE0}, {6, 0xD8}}},
      {"a scan that runs to the end", Concat({{0xFF, 0xD8}, sos, {0x12, 0xFF, 0x00, 0xFF}}), {{0, 0xD8}, {2, 0xDA}}},
      {"a lone FF at the end", {0xFF}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(JpegMarkers(c.data), c.expected) << c.name;

  const std::vector<M> markers = {{0, 0xD8}, {2, 0xD9}, {4, 0xD8}, {9, 0xDA}};
  EXPECT_EQ(FindJpegMarker(markers, kJpegSoi), 0u);
  EXPECT_EQ(FindJpegMarker(markers, kJpegSoi, 1), 4u);
  EXPECT_EQ(FindJpegMarker(markers, kJpegSos, 10), std::nullopt);
}

}  // namespace
}  // namespace quarrimo
