// SPDX-License-Identifier: GPL-3.0-or-later
// The movie's bitmaps as bitmap fills draw with them, checked pixel for
// pixel against an independent decoder: Qt's readers of our own BMP and PNG
// items (the lossless bitmaps and the JPEGs with an alpha plane), and of the
// PNG and GIF files the movies hold. Then every bitmap of the real movies.

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "codec/jpeg_decoder.h"
#include "codec/png_writer.h"
#include "codec/sniff.h"
#include "corpus.h"
#include "extract/movie_bitmaps.h"
#include "gif_fixtures.h"
#include "jpeg_fixtures.h"
#include "movie_walk.h"
#include "platform/file_io.h"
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

// What Qt makes of a picture file, as premultiplied RGBA bytes, or nothing
// when it cannot read it.
std::optional<Bitmap> QtPremultiplied(ByteView file, const char* format = nullptr) {
  QImage image = QImage::fromData(file.data(), static_cast<int>(file.size()), format);
  if (image.isNull()) return std::nullopt;
  // 16-bit pictures through 8 bits first, as they are drawn.
  image = image.convertToFormat(QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  Bitmap b{static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), {}};
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = image.constScanLine(y);
    b.rgba.insert(b.rgba.end(), row, row + 4 * image.width());
  }
  return b;
}

// The first pixel where two bitmaps differ, for a message; "" when equal.
std::string Difference(const Bitmap& ours, const Bitmap& theirs) {
  if (ours.width != theirs.width || ours.height != theirs.height)
    return std::to_string(ours.width) + "×" + std::to_string(ours.height) + " against " +
           std::to_string(theirs.width) + "×" + std::to_string(theirs.height);
  for (std::size_t i = 0; i < ours.rgba.size(); ++i)
    if (ours.rgba[i] != theirs.rgba[i]) {
      const std::size_t pixel = i / 4;
      return "pixel " + std::to_string(pixel % ours.width) + "," + std::to_string(pixel / ours.width) + " channel " +
             std::to_string(i % 4) + ": " + std::to_string(ours.rgba[i]) + " against " +
             std::to_string(theirs.rgba[i]);
    }
  return "";
}

Bytes ItemBytesOf(const Item* item) {
  const ByteView bytes = item->bytes.Contiguous();
  return Bytes(bytes.begin(), bytes.end());
}

Bytes Lossless(std::uint16_t id, std::uint8_t format, std::uint16_t width, std::uint16_t height,
               std::optional<std::uint8_t> table_size, const Bytes& data) {
  Bytes head = Concat({U16(id), U8(format), U16(width), U16(height)});
  if (table_size) head.push_back(*table_size);
  return Concat({head, test::ZlibCompress(data)});
}

// A 7 × 3 picture (rows padded in every format) in varied colours; with
// alpha, every level from clear to opaque, colours premultiplied as the
// movie stores them.
std::uint8_t Channel(int x, int y, int c) { return static_cast<std::uint8_t>(37 * x + 71 * y + 101 * c + 13); }
std::uint8_t Alpha(int x, int y) { return static_cast<std::uint8_t>(x + 7 * y == 0 ? 0 : (x + 7 * y) * 12); }
constexpr int kW = 7, kH = 3;

Bytes Format3Data(bool with_alpha) {
  Bytes data;
  for (int e = 0; e < kW * kH; ++e) {  // entry e is pixel e's colour
    const int x = e % kW, y = e / kW;
    const std::uint8_t a = with_alpha ? Alpha(x, y) : 255;
    for (int c = 0; c < 3; ++c) data.push_back(static_cast<std::uint8_t>(Channel(x, y, c) * a / 255));
    if (with_alpha) data.push_back(a);
  }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < 8; ++x) data.push_back(static_cast<std::uint8_t>(x < kW ? x + kW * y : 0));
  return data;
}

Bytes Format4Data() {
  Bytes data;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < 8; ++x) {
      const auto word = static_cast<std::uint16_t>((Channel(x, y, 0) >> 3) << 10 | (Channel(x, y, 1) >> 3) << 5 |
                                                   Channel(x, y, 2) >> 3);
      data.insert(data.end(), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
    }
  return data;
}

// With alpha, one colour stands above its alpha: a movie written wrongly.
Bytes Format5Data(bool with_alpha) {
  Bytes data;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint8_t a = with_alpha ? Alpha(x, y) : 0;
      data.push_back(a);
      for (int c = 0; c < 3; ++c)
        data.push_back(with_alpha && (x != 3 || y != 1) ? static_cast<std::uint8_t>(Channel(x, y, c) * a / 255)
                                                        : Channel(x, y, c));
    }
  return data;
}

// Each lossless form against Qt's reading of the item the full mode makes
// of it: the BMP of DefineBitsLossless, the PNG (straight alpha) of
// DefineBitsLossless2; and a JPEG with its alpha plane against Qt's reading
// of the PNG of that picture.
TEST(MovieBitmapsDecode, AsQtReadsOurOwnItemsOfThem) {
  const test::Picture picture = test::TestPicture(kW * 3, kH * 5);
  Bytes plane;
  for (int i = 0; i < kW * kH * 15; ++i) plane.push_back(static_cast<std::uint8_t>(i * 5));
  struct Case {
    const char* name;
    std::uint16_t code;
    Bytes body;
    const char* item;
    int significant_bits = 8;
  };
  const Case cases[] = {
      {"lossless, format 3", 20, Lossless(1, 3, kW, kH, kW * kH - 1, Format3Data(false)), "1.BMP"},
      {"lossless, format 4", 20, Lossless(1, 4, kW, kH, std::nullopt, Format4Data()), "1.BMP", 5},
      {"lossless, format 5", 20, Lossless(1, 5, kW, kH, std::nullopt, Format5Data(false)), "1.BMP"},
      {"lossless with alpha, format 3", 36, Lossless(1, 3, kW, kH, kW * kH - 1, Format3Data(true)), "1.PNG"},
      {"lossless with alpha, format 5", 36, Lossless(1, 5, kW, kH, std::nullopt, Format5Data(true)), "1.PNG"},
      {"JPEG with an alpha plane", 35,
       Concat({U16(1), U32(static_cast<std::uint32_t>(test::EncodeJpeg(picture).size())), test::EncodeJpeg(picture),
               test::ZlibCompress(plane)}),
       "1a35.alpha.PNG"},
      {"JPEG with an alpha plane and a deblocking filter", 90,
       Concat({U16(1), U32(static_cast<std::uint32_t>(test::EncodeJpeg(picture).size())), U16(0x0100),
               test::EncodeJpeg(picture), test::ZlibCompress(plane)}),
       "1a90.alpha.PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkedMovie walked(SwfBuilder().Version(10).LongTag(c.code, c.body).End().Fws());
    const Item* item = walked.ItemNamed(c.item);
    ASSERT_NE(item, nullptr);
    const std::optional<Bitmap> theirs = QtPremultiplied(ItemBytesOf(item));
    ASSERT_TRUE(theirs);
    const auto source = walked.Source();
    const Bitmap* ours = source->Find(1);
    ASSERT_NE(ours, nullptr) << ProblemCodeName(source->Failure(1)->code);
    if (c.significant_bits == 8) {
      EXPECT_EQ(Difference(*ours, *theirs), "");
      continue;
    }
    // Qt widens 5-bit channels in its own way; their top bits must match.
    Bitmap top = *ours, qt_top = *theirs;
    for (std::uint8_t& v : top.rgba) v = static_cast<std::uint8_t>(v >> 3);
    for (std::uint8_t& v : qt_top.rgba) v = static_cast<std::uint8_t>(v >> 3);
    EXPECT_EQ(Difference(top, qt_top), "");
  }
}

// PNG and GIF files held by DefineBitsJPEG2 against Qt's readers of the
// same files: colour and palette pictures, transparency, and a GIF's
// transparent index.
TEST(MovieBitmapsDecode, PngAndGifFilesAsQtReadsThem) {
  RgbaPicture rgba{kW, kH, {}};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      rgba.pixels.insert(rgba.pixels.end(), {Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2), Alpha(x, y)});
  Bytes palette, indices;
  for (int e = 0; e < 5; ++e) palette.insert(palette.end(), {Channel(e, 0, 0), Channel(e, 0, 1), 9, Alpha(e, 1)});
  for (int i = 0; i < kW * kH; ++i) indices.push_back(static_cast<std::uint8_t>(i % 5));
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"PNG, RGBA", EncodePng(rgba)},
      {"PNG, palette with alpha", EncodeIndexedPng(kW, kH, indices, kW, palette)},
      {"GIF", test::EncodeGif(300, 7)},
      {"GIF with a transparent index", test::EncodeGif(20, 5, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkedMovie walked(SwfBuilder().Version(10).LongTag(21, Concat({U16(2), c.file})).End().Fws());
    const auto source = walked.Source();
    const Bitmap* ours = source->Find(2);
    ASSERT_NE(ours, nullptr) << ProblemCodeName(source->Failure(2)->code) << ": " << source->Failure(2)->detail;
    const std::optional<Bitmap> theirs = QtPremultiplied(c.file);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(Difference(*ours, *theirs), "");
  }
}

// The item the walk made of character `id` whose line ends with `suffix`.
const Item* ItemOf(const WalkedMovie& walked, std::uint16_t id, const std::string& suffix) {
  for (std::size_t i = 0; i < walked.catalogue.ItemCount(); ++i) {
    const Item* item = walked.catalogue.Entry(i);
    if (item != nullptr && item->origin.character == id && item->line.ends_with(suffix)) return item;
  }
  return nullptr;
}

const char* KindOf(const BitmapCharacter& c) {
  if (c.code == 20) return "lossless";
  if (c.code == 36) return "lossless with alpha";
  if (c.code == 6) return "DefineBits";
  const std::optional<JpegRecord> record = [&]() -> std::optional<JpegRecord> {
    try {
      return ReadJpeg(Tag{c.code, c.offset, c.body});
    } catch (const ProblemError&) {
      return std::nullopt;
    }
  }();
  if (!record) return "damaged";
  const std::optional<FileFormat> format = SniffFormat(record->data);
  if (format == FileFormat::kPng) return "PNG";
  if (format == FileFormat::kGif) return "GIF";
  return c.code == 21 || record->alpha.empty() ? "JPEG" : "JPEG with alpha";
}

// What character `id` must decode to: Qt's reading of the PNG or GIF file it
// holds, or of the item the walk made of it; for a JPEG without alpha, its
// item as our decoder decodes it (the pieces the item assembled). Nothing
// when there is no such item or reading.
std::optional<Bitmap> Reference(const WalkedMovie& walked, std::uint16_t id, const BitmapCharacter& c,
                                const std::string& kind) {
  if (kind == "PNG" || kind == "GIF") return QtPremultiplied(ReadJpeg(Tag{c.code, c.offset, c.body}).data);
  const char* suffix = kind == "lossless" ? ".BMP" : kind == "lossless with alpha" ? ".PNG"
                       : kind == "JPEG with alpha"                                  ? ".alpha.PNG"
                                                                                    : ".JPG";
  const Item* item = ItemOf(walked, id, suffix);
  if (item == nullptr) return std::nullopt;
  if (std::string(suffix) != ".JPG") return QtPremultiplied(ItemBytesOf(item));
  const DecodedPixels rgb = DecodeJpeg(item->bytes.Pieces(), Limits{}.decoded_pixels);
  Bitmap b{static_cast<std::uint32_t>(rgb.width), static_cast<std::uint32_t>(rgb.height), {}};
  for (std::size_t i = 0; i < rgb.rgb.size(); i += 3)
    b.rgba.insert(b.rgba.end(), {rgb.rgb[i], rgb.rgb[i + 1], rgb.rgb[i + 2], 0xFF});
  return b;
}

// Every bitmap character of the real movies, checked against Qt where it
// reads the same picture (the PNG and GIF files themselves, our items of the
// lossless bitmaps and of the JPEGs with alpha) and against the JPEG items
// for the other JPEGs. The one that cannot be decoded claims a billion
// pixels.
TEST(MovieBitmapsDecode, EveryBitmapOfTheRealMovies) {
  QUARRIMO_REQUIRE_CORPUS();
  struct Figures {
    int bitmaps = 0;
    std::chrono::duration<double> decoding{0};
    std::uint64_t pixels = 0;
  };
  std::map<std::string, Figures> kinds;
  std::map<std::string, std::string> failed;  // "movie id" → the problem's code
  for (const auto& path : test::CorpusMovies()) {
    const MovieBytes file = ReadWholeMovie(path);
    WalkedMovie walked(ByteView(file.data(), file.size()));
    const auto source = walked.Source();
    for (const auto& [id, character] : walked.state.bitmaps->Characters()) {
      const std::string name = path.filename().string() + " " + std::to_string(id);
      SCOPED_TRACE(name);
      const char* kind = KindOf(character);
      Figures& figures = kinds[kind];
      ++figures.bitmaps;
      const auto start = std::chrono::steady_clock::now();
      const Bitmap* ours = source->Find(id);
      figures.decoding += std::chrono::steady_clock::now() - start;
      if (ours == nullptr) {
        ASSERT_NE(source->Failure(id), nullptr);
        failed[name] = std::string(ProblemCodeName(source->Failure(id)->code));
        continue;
      }
      figures.pixels += std::uint64_t{ours->width} * ours->height;
      std::optional<Bitmap> theirs = Reference(walked, id, character, kind);
      ASSERT_TRUE(theirs);
      // Qt widens 15-bit colours in its own way: their top bits must match.
      const bool rgb15 = character.code == 20 && character.body.size() > 2 && character.body[2] == 4;
      Bitmap a = *ours;
      if (rgb15) {
        for (std::uint8_t& v : a.rgba) v = static_cast<std::uint8_t>(v >> 3);
        for (std::uint8_t& v : theirs->rgba) v = static_cast<std::uint8_t>(v >> 3);
      }
      EXPECT_EQ(Difference(a, *theirs), "");
    }
  }
  EXPECT_EQ(failed, (std::map<std::string, std::string>{
                        {"lossless-fmt5-bogus-62525x17173-cws.swf 1", "picture-too-large"}}));
  // The figures, for whoever watches the time decoding takes.
  int total = 0;
  for (const auto& [kind, f] : kinds) {
    total += f.bitmaps;
    std::printf("%-20s %4d bitmaps, %9llu pixels, %8.3f ms\n", kind.c_str(), f.bitmaps,
                static_cast<unsigned long long>(f.pixels), f.decoding.count() * 1e3);
  }
  EXPECT_EQ(total, 408);
}

}  // namespace
}  // namespace quarrimo
