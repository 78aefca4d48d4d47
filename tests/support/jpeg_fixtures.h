// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG test data made by a real encoder (libjpeg's compress side), in the
// shapes movies hold them: complete files, a tables-only stream plus an image
// stream without tables ("abbreviated", as Flash splits JPEGTables and
// DefineBits, or the two blocks of DefineBitsJPEG2/3), and files with an EXIF
// segment that carries a thumbnail JPEG of its own.

// jpeglib.h expects FILE and size_t to be declared before it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "codec/jpeg_decoder.h"
#include "swf_builder.h"

namespace quarrimo::test {

struct Picture {
  int width = 0;
  int height = 0;
  int components = 3;  // 1 grey, 3 RGB, 4 CMYK
  Bytes pixels;        // rows packed, top row first
};

// A smooth picture (a JPEG keeps it close): red across, green down, blue by
// quadrant, so a picture of another size or turned about shows at once.
inline Picture TestPicture(int width, int height, int components = 3) {
  Picture p{width, height, components, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int r = width > 1 ? x * 255 / (width - 1) : 0;
      const int g = height > 1 ? y * 255 / (height - 1) : 0;
      const int b = (x < width / 2) == (y < height / 2) ? 200 : 60;
      const int channels[4] = {r, g, b, 40};
      for (int c = 0; c < components; ++c)
        p.pixels.push_back(static_cast<std::uint8_t>(components == 1 ? (r + g) / 2 : channels[c]));
    }
  return p;
}

struct JpegOptions {
  int quality = 90;
  bool progressive = false;
  std::optional<Bytes> exif_thumbnail;  // a JPEG to carry in an APP1 "Exif" segment

  JpegOptions& Quality(int q) { quality = q; return *this; }
  JpegOptions& Progressive() { progressive = true; return *this; }
  JpegOptions& Thumbnail(Bytes jpeg) { exif_thumbnail = std::move(jpeg); return *this; }
};

// An APP1 payload as cameras write it: "Exif", a little-endian TIFF header,
// an empty IFD0 and an IFD1 whose JPEGInterchangeFormat entries point at the
// thumbnail, which follows.
inline Bytes ExifWithThumbnail(const Bytes& thumbnail) {
  const auto entry = [](std::uint16_t tag, std::uint32_t value) { return Concat({U16(tag), U16(4), U32(1), U32(value)}); };
  constexpr std::uint32_t kIfd1 = 14;
  constexpr std::uint32_t kThumbnailAt = kIfd1 + 2 + 2 * 12 + 4;
  return Concat({Text("Exif"), U16(0), Text("II"), U16(42), U32(8), U16(0), U32(kIfd1), U16(2),
                 entry(0x0201, kThumbnailAt), entry(0x0202, static_cast<std::uint32_t>(thumbnail.size())), U32(0),
                 thumbnail});
}

namespace detail {

inline Bytes TakeBuffer(unsigned char*& buffer, unsigned long size) {
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  buffer = nullptr;
  return out;
}

inline void SetUp(jpeg_compress_struct& c, const Picture& p, const JpegOptions& options) {
  c.image_width = static_cast<JDIMENSION>(p.width);
  c.image_height = static_cast<JDIMENSION>(p.height);
  c.input_components = p.components;
  c.in_color_space = p.components == 1 ? JCS_GRAYSCALE : p.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&c);
}

inline void WriteImage(jpeg_compress_struct& c, const Picture& p, const JpegOptions& options, bool with_tables) {
  jpeg_start_compress(&c, with_tables ? TRUE : FALSE);
  if (options.exif_thumbnail) {
    const Bytes exif = ExifWithThumbnail(*options.exif_thumbnail);
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  const std::size_t row_bytes = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.components);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(p.pixels.data() + c.next_scanline * row_bytes);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
}

}  // namespace detail

// A complete JPEG file: SOI, APP0, [APP1 Exif], DQT, SOF, DHT, SOS, scan, EOI.
// (Encoding our own pictures cannot fail short of a bug; libjpeg's default
// error handler then ends the test program with its message.)
inline Bytes EncodeJpeg(const Picture& p, const JpegOptions& options = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  detail::SetUp(c, p, options);
  detail::WriteImage(c, p, options, /*with_tables=*/true);
  jpeg_destroy_compress(&c);
  return detail::TakeBuffer(buffer, size);
}

// The same picture split as Flash splits it: a tables-only stream (SOI,
// DQT, DHT, EOI) and an image stream that relies on those tables (SOI, APP0,
// [APP1], SOF, SOS, scan, EOI).
struct AbbreviatedJpeg {
  Bytes tables;
  Bytes image;
};

inline AbbreviatedJpeg EncodeAbbreviated(const Picture& p, const JpegOptions& options = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  detail::SetUp(c, p, options);
  AbbreviatedJpeg out;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  jpeg_write_tables(&c);  // also marks the tables as sent, so the image leaves them out
  out.tables = detail::TakeBuffer(buffer, size);
  size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  detail::WriteImage(c, p, options, /*with_tables=*/false);
  out.image = detail::TakeBuffer(buffer, size);
  jpeg_destroy_compress(&c);
  return out;
}

// Where the scan of a baseline JPEG starts: its last FF DA pair (an EXIF
// thumbnail, if any, comes before the image's own scan).
inline std::size_t LastSos(const Bytes& jpeg) {
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) at = i;
  return at;
}

// Mean difference per channel between a decoded picture and the RGB it
// should show; huge when the sizes differ.
inline double MeanDifference(const DecodedPixels& px, const Bytes& expected_rgb) {
  if (px.rgb.size() != expected_rgb.size() || px.rgb.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < px.rgb.size(); ++i) sum += px.rgb[i] > expected_rgb[i] ? px.rgb[i] - expected_rgb[i] : expected_rgb[i] - px.rgb[i];
  return sum / static_cast<double>(px.rgb.size());
}

}  // namespace quarrimo::test
