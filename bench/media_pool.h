// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The costly media of a generated movie, made once and reused: JPEG pictures
// encoded with libjpeg, and lossless bitmaps already deflated. Re-encoding
// every item would make generating a 1000 MB movie take minutes, and the
// extractor's work does not depend on whether two items share their bytes.

#include <cstdint>
#include <vector>

namespace quarrimo::bench {

using Bytes = std::vector<std::uint8_t>;

// One picture in the three forms a movie stores JPEG data in.
struct JpegPicture {
  Bytes full;    // a complete JPEG as libjpeg wrote it (SOI ... EOI)
  Bytes tables;  // its DQT/DHT segments, without SOI/EOI
  Bytes image;   // SOI, the other header segments, SOS, the scan, EOI: no tables
  Bytes alpha;   // a zlib-compressed alpha plane (DefineBitsJPEG3)
};

struct LosslessBitmap {
  std::uint8_t format = 5;  // 3, 4 or 5
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t color_table_size = 0;  // entries - 1; format 3 only
  Bytes zlib;                         // the compressed bitmap data
  std::uint64_t inflated_size = 0;    // what `zlib` inflates to
  std::uint64_t bmp_size = 0;         // the BMP file image a correct extraction builds
};

class MediaPool {
 public:
  explicit MediaPool(std::uint64_t seed);

  const std::vector<JpegPicture>& pictures() const { return pictures_; }
  const std::vector<LosslessBitmap>& bitmaps() const { return bitmaps_; }
  // Bitmaps with alpha (DefineBitsLossless2), formats 3 and 5: premultiplied
  // colours over a soft-edged mask, as artwork with transparency is.
  const std::vector<LosslessBitmap>& alpha_bitmaps() const { return alpha_bitmaps_; }
  // Every picture is encoded with the same settings, so one JPEGTables tag
  // serves every DefineBits of the movie, as in movies made by the authoring
  // tool. These are those tables (DQT/DHT segments).
  const Bytes& shared_tables() const { return pictures_.front().tables; }

 private:
  std::vector<JpegPicture> pictures_;
  std::vector<LosslessBitmap> bitmaps_;
  std::vector<LosslessBitmap> alpha_bitmaps_;
};

// Splits a complete JPEG into its table segments and the rest. Throws
// std::runtime_error when the data is not a JPEG with an SOS marker.
void SplitJpegTables(const Bytes& full, Bytes& tables, Bytes& image);

// zlib (RFC 1950) at the default level.
Bytes ZlibCompress(const Bytes& data);

}  // namespace quarrimo::bench
