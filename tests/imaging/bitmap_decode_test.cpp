// SPDX-License-Identifier: GPL-3.0-or-later
// Our BMP file images read back by an independent decoder, Qt's BMP reader:
// the colours put into a movie come out of the BMP, for every format, and the
// lossless bitmaps of real movies decode to their pictures' sizes.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "corpus.h"
#include "extract/catalogue.h"
#include "recording_front_end.h"
#include "extract/extractor.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::U16;
using test::U8;

struct Extracted {
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
  std::vector<Bytes> bmps;
};

void CollectBmps(Extracted& e) {
  for (std::size_t line = 0; line < e.catalogue.ItemCount(); ++line) {
    const Item* item = e.catalogue.Entry(line);
    if (item == nullptr || item->kind != ItemKind::kBitmap) continue;
    const ByteView bytes = item->bytes.Contiguous();
    e.bmps.emplace_back(bytes.begin(), bytes.end());
  }
}

std::unique_ptr<Extracted> ExtractBody(const Bytes& body) {
  auto e = std::make_unique<Extracted>();
  SwfExtractor extractor(e->catalogue, e->ui);
  extractor.ExtractSwfFromBytes(test::SwfBuilder().LongTag(20, body).End().Cws());
  CollectBmps(*e);
  return e;
}

// Qt is a strict reader: it refuses an 8-bit BMP whose palette is shorter
// than biClrUsed promises, so it checks that count too.
QImage Decode(const Bytes& bmp) {
  return QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
}

struct Rgb {
  std::uint8_t r, g, b;
};

// 5 × 3 pictures: an odd width, so every format pads its rows.
constexpr int kWidth = 5;
constexpr int kHeight = 3;
Rgb ColourAt(int x, int y) {
  return {static_cast<std::uint8_t>(40 * x + 9), static_cast<std::uint8_t>(70 * y + 20),
          static_cast<std::uint8_t>(255 - 23 * (x + kWidth * y))};
}

Bytes Header(std::uint8_t format) {
  return Concat({U16(3), U8(format), U16(kWidth), U16(kHeight)});
}

// Format 3: pixel i of the picture uses entry table_size - i of the table.
Bytes Format3(std::uint8_t table_size) {
  Bytes data;
  for (int i = 0; i <= table_size; ++i) {
    const int pixel = table_size - i;
    const Rgb c = pixel < kWidth * kHeight ? ColourAt(pixel % kWidth, pixel / kWidth) : Rgb{1, 2, 3};
    data.insert(data.end(), {c.r, c.g, c.b});
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < 8; ++x) data.push_back(x < kWidth ? static_cast<std::uint8_t>(table_size - (x + kWidth * y)) : 0);
  }
  return Concat({Header(3), U8(table_size), test::ZlibCompress(data)});
}

Bytes Format4() {
  Bytes data;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < 6; ++x) {
      const Rgb c = x < kWidth ? ColourAt(x, y) : Rgb{0, 0, 0};
      const auto word = static_cast<std::uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
      data.insert(data.end(), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
    }
  }
  return Concat({Header(4), test::ZlibCompress(data)});
}

Bytes Format5(std::size_t keep_rows = kHeight) {
  Bytes data;
  for (std::size_t y = 0; y < keep_rows; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = ColourAt(x, static_cast<int>(y));
      data.insert(data.end(), {0xFF, c.r, c.g, c.b});
    }
  return Concat({Header(5), test::ZlibCompress(data)});
}

TEST(BitmapDecode, QtSeesTheColoursPutIntoTheMovie) {
  struct Case {
    const char* name;
    Bytes body;
    int significant_bits;  // per channel, as the format stores it
    std::size_t rows_present = kHeight;
  };
  const Case cases[] = {
      {"format 3, 256 colours", Format3(255), 8},
      {"format 3, 15 colours", Format3(kWidth * kHeight - 1), 8},
      {"format 4", Format4(), 5},
      {"format 5", Format5(), 8},
      {"format 5, bottom row missing", Format5(2), 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = ExtractBody(c.body);
    ASSERT_EQ(e->bmps.size(), 1u);
    const QImage image = Decode(e->bmps[0]);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    const int drop = 8 - c.significant_bits;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb want = static_cast<std::size_t>(y) < c.rows_present ? ColourAt(x, y) : Rgb{0, 0, 0};
        const QRgb got = image.pixel(x, y);
        // Qt widens 5-bit channels in its own way; their top bits must match.
        EXPECT_EQ(qRed(got) >> drop, want.r >> drop) << x << "," << y;
        EXPECT_EQ(qGreen(got) >> drop, want.g >> drop) << x << "," << y;
        EXPECT_EQ(qBlue(got) >> drop, want.b >> drop) << x << "," << y;
      }
    }
  }
}

TEST(BitmapDecode, LosslessBitmapsOfRealMovies) {
  QUARRIMO_REQUIRE_CORPUS();
  struct Case {
    const char* movie;
    std::size_t bitmaps;
    const char* first_line;
    QSize first_size;
  };
  const Case cases[] = {
      {"lossless-fmt3-palette-plus-lossless2-cws.swf", 1, "1.BMP", {9, 11}},
      {"lossless-fmt4-15bpp-512x512-cws.swf", 1, "1.BMP", {512, 512}},
      {"lossless-fmt5-8x8-fws.swf", 1, "1.BMP", {8, 8}},
      {"lossless-fmt5-x159-fws-v5.swf", 159, "1.BMP", {652, 490}},
      {"jpeg3-x10-plus-lossless-fmt5-cws.swf", 1, "348.BMP", {14, 16}},
      {"mixed-definebits-lossless-jpeg3-lossless2-cws.swf", 1, "4.BMP", {210, 2}},
      {"lossless-fmt5-bogus-62525x17173-cws.swf", 0, nullptr, {}},  // too big for a BMP: skipped, reported
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie);
    auto e = std::make_unique<Extracted>();
    SwfExtractor extractor(e->catalogue, e->ui);
    ASSERT_TRUE(extractor.ExtractSwf(test::CorpusDir() / c.movie));
    CollectBmps(*e);
    ASSERT_EQ(e->bmps.size(), c.bitmaps);
    EXPECT_EQ(e->ui.messages.size(), c.bitmaps == 0 ? 1u : 0u);
    if (c.bitmaps == 0) continue;
    EXPECT_NE(std::find(e->ui.lines.begin(), e->ui.lines.end(), c.first_line), e->ui.lines.end());
    for (std::size_t i = 0; i < e->bmps.size(); ++i) {
      const QImage image = Decode(e->bmps[i]);
      ASSERT_FALSE(image.isNull()) << "bitmap " << i;
      EXPECT_EQ(image.width(), static_cast<int>(LoadLe32(e->bmps[i].data() + 18))) << "bitmap " << i;
      EXPECT_EQ(image.height(), static_cast<int>(LoadLe32(e->bmps[i].data() + 22))) << "bitmap " << i;
      if (i == 0) {
        EXPECT_EQ(image.size(), c.first_size);
      }
    }
  }
}

}  // namespace
}  // namespace quarrimo
