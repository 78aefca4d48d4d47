// SPDX-License-Identifier: GPL-3.0-or-later
// Image items of the real movies read by Qt's image readers: PNG and GIF
// items must decode there, and our JPEG decode must show what Qt shows
// (Qt converts greyscale and CMYK on its own, so it checks ours).

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "corpus.h"
#include "codec/jpeg_decoder.h"
#include "extract/catalogue.h"
#include "recording_front_end.h"
#include "extract/extractor.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

Bytes ReadMovie(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Movies below version 5 are refused when opened; their tags are still
  // real Flash output, so the version byte is raised for this walk.
  if (file.size() > 3 && file[3] < 5) file[3] = 10;
  return file;
}

QImage ReadWithQt(const Item& item, const char* format) {
  const ByteView bytes = item.bytes.Contiguous();
  return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), format);
}

// Mean difference per channel between our RGB and Qt's picture.
double MeanDifference(const DecodedPixels& ours, const QImage& qt) {
  const QImage rgb = qt.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* row = rgb.constScanLine(y);
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(ours.width) * 3;
    for (int x = 0; x < rgb.width() * 3; ++x) sum += std::abs(row[x] - ours.rgb[at + static_cast<std::size_t>(x)]);
  }
  return sum / (3.0 * rgb.width() * rgb.height());
}

TEST(JpegCorpusWithQt, ImageItemsDecodeAndMatchQt) {
  QUARRIMO_REQUIRE_CORPUS();
  int png_and_gif = 0;
  int jpeg = 0;
  for (const fs::path& movie : test::CorpusMovies()) {
    SCOPED_TRACE(movie.filename().string());
    Catalogue catalogue;
    test::RecordingFrontEnd ui;
    SwfExtractor(catalogue, ui).ExtractSwfFromBytes(ReadMovie(movie));
    for (std::size_t line = 0; line < catalogue.ItemCount(); ++line) {
      const Item& item = *catalogue.Entry(line);
      SCOPED_TRACE(item.line);
      if (item.kind == ItemKind::kPng || item.kind == ItemKind::kGif) {
        ++png_and_gif;
        const QImage qt = ReadWithQt(item, item.kind == ItemKind::kPng ? "PNG" : "GIF");
        ASSERT_FALSE(qt.isNull());
        continue;
      }
      if (item.kind != ItemKind::kJpeg) continue;
      ++jpeg;
      const QImage qt = ReadWithQt(item, "JPEG");
      ASSERT_FALSE(qt.isNull());
      const DecodedPixels ours = DecodeJpeg(item.bytes.Pieces(), Limits{}.decoded_pixels);
      ASSERT_EQ(ours.width, qt.width());
      ASSERT_EQ(ours.height, qt.height());
      EXPECT_LT(MeanDifference(ours, qt), 2.0);
    }
  }
  EXPECT_GT(png_and_gif, 0);
  EXPECT_GT(jpeg, 0);
}

// Full mode on every real movie: every picture it lists opens in Qt's
// readers (our JPEG decode for JPEG items, as above), the PNGs we make from
// bitmaps with alpha included, and so do the pictures of embedded movies.
TEST(JpegCorpusWithQt, EveryPictureOfFullModeDecodes) {
  QUARRIMO_REQUIRE_CORPUS();
  int made = 0;
  for (const fs::path& movie : test::CorpusMovies()) {
    SCOPED_TRACE(movie.filename().string());
    std::ifstream in(movie, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Catalogue catalogue;
    test::RecordingFrontEnd ui;
    SwfExtractor(catalogue, ui, Limits{}, ExtractMode::kAllMedia).ExtractSwfFromBytes(file);
    for (const Item& item : catalogue.ResourceItems()) {
      SCOPED_TRACE(item.line);
      const char* format = item.kind == ItemKind::kPng    ? "PNG"
                           : item.kind == ItemKind::kGif  ? "GIF"
                           : item.kind == ItemKind::kBitmap ? "BMP"
                                                          : nullptr;
      if (item.kind == ItemKind::kJpeg) {
        EXPECT_NO_THROW(DecodeJpeg(item.bytes.Pieces(), Limits{}.decoded_pixels));
        continue;
      }
      if (format == nullptr) continue;
      made += item.bytes.Deferred() ? 1 : 0;
      EXPECT_FALSE(ReadWithQt(item, format).isNull());
    }
  }
  EXPECT_GT(made, 20) << "the corpus holds bitmaps with alpha and JPEG pictures with alpha planes";
}

}  // namespace
}  // namespace quarrimo
