// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_pool.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "random.h"
#include "swf_builder.h"

namespace quarrimo::bench {
namespace {

// Picture sizes: a spread from icons to backgrounds, as in real movies.
struct Dims {
  int width;
  int height;
};
constexpr Dims kPictureDims[] = {{96, 72},   {160, 120}, {200, 150}, {240, 180},
                                 {320, 240}, {360, 270}, {400, 300}, {480, 360}};
constexpr int kJpegQuality = 85;

// Bitmap sizes; odd widths exercise the row padding of formats 3 and 4.
constexpr Dims kBitmapDims[] = {{37, 29}, {64, 48}, {101, 77}, {128, 96}, {173, 95}, {150, 150}};
constexpr std::uint8_t kColorTableSizes[] = {15, 63, 255};

// A picture with smooth shapes and grain: the grain keeps the JPEG (and the
// movie around it) from compressing much further, as with photographs.
Bytes RenderPicture(Random& rng, int width, int height) {
  Bytes rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const double fx = 0.02 + 0.01 * rng.Below(8);
  const double fy = 0.02 + 0.01 * rng.Below(8);
  const int hue = static_cast<int>(rng.Below(256));
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double wave = 60.0 * std::sin(x * fx) * std::cos(y * fy);
      for (int c = 0; c < 3; ++c) {
        const int base = (x * 255 / width + y * 255 / height + hue * c) / 2;
        const int grain = static_cast<int>(rng.Below(64)) - 32;
        const int v = base + static_cast<int>(wave) * (c == 1 ? -1 : 1) + grain;
        rgb[i++] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
    }
  }
  return rgb;
}

Bytes EncodeJpeg(const Bytes& rgb, int width, int height) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // only out-of-memory can fail here; libjpeg then exits
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // The standard Huffman tables (no optimize_coding) and one quality for all
  // pictures give every picture identical tables.
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const auto stride = static_cast<std::size_t>(width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes jpeg(out, out + out_size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return jpeg;
}

// Opaque with a soft, slightly ragged edge: alpha planes compress well.
Bytes RenderAlpha(Random& rng, int width, int height) {
  Bytes alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y)) * 16;
      alpha[i++] = static_cast<std::uint8_t>(edge >= 255 ? 255 : edge + static_cast<int>(rng.Below(4)));
    }
  }
  return alpha;
}

JpegPicture MakePicture(Random& rng, Dims d) {
  JpegPicture p;
  p.full = EncodeJpeg(RenderPicture(rng, d.width, d.height), d.width, d.height);
  SplitJpegTables(p.full, p.tables, p.image);
  p.alpha = ZlibCompress(RenderAlpha(rng, d.width, d.height));
  return p;
}

// Pixel bytes that deflate to about half their size: smooth ramps with noise
// in the low bits, like the anti-aliased artwork movies are made of.
void FillPixels(Random& rng, std::uint8_t* out, std::size_t n, std::uint32_t noise) {
  std::uint8_t level = static_cast<std::uint8_t>(rng.Below(256));
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 61 == 0) level = static_cast<std::uint8_t>(level + rng.Below(9));
    out[i] = static_cast<std::uint8_t>(level + rng.Below(noise));
  }
}

LosslessBitmap MakeBitmap(Random& rng, std::uint8_t format, Dims d, std::uint8_t color_table_size) {
  LosslessBitmap b;
  b.format = format;
  b.width = static_cast<std::uint16_t>(d.width);
  b.height = static_cast<std::uint16_t>(d.height);
  const std::uint64_t w = b.width, h = b.height;
  Bytes raw;
  std::uint64_t palette = 0;
  if (format == 3) {
    b.color_table_size = color_table_size;
    const std::uint64_t entries = std::uint64_t{color_table_size} + 1;
    const std::uint64_t w4 = (w + 3) / 4 * 4;
    raw.resize(3 * entries + w4 * h);
    rng.Fill(raw.data(), 3 * entries);
    for (std::size_t i = 3 * entries; i < raw.size(); ++i)
      raw[i] = static_cast<std::uint8_t>(((i / 7) + rng.Below(4)) % entries);
    palette = 4 * entries;
  } else if (format == 4) {
    raw.resize(2 * ((w + 1) / 2 * 2) * h);
    FillPixels(rng, raw.data(), raw.size(), 24);
  } else {
    raw.resize(4 * w * h);
    FillPixels(rng, raw.data(), raw.size(), 24);
  }
  b.inflated_size = raw.size();
  b.bmp_size = 54 + palette + (raw.size() - (format == 3 ? 3 * (std::uint64_t{color_table_size} + 1) : 0));
  b.zlib = ZlibCompress(raw);
  return b;
}

}  // namespace

Bytes ZlibCompress(const Bytes& data) { return test::ZlibCompress(data, Z_DEFAULT_COMPRESSION); }

void SplitJpegTables(const Bytes& full, Bytes& tables, Bytes& image) {
  if (full.size() < 4 || full[0] != 0xFF || full[1] != 0xD8) throw std::runtime_error("not a JPEG");
  tables.clear();
  image.assign(full.begin(), full.begin() + 2);
  std::size_t pos = 2;
  while (pos + 4 <= full.size()) {
    if (full[pos] != 0xFF) throw std::runtime_error("JPEG marker expected");
    const std::uint8_t marker = full[pos + 1];
    if (marker == 0xDA) {  // SOS: the scan and everything after it stay with the image
      image.insert(image.end(), full.begin() + static_cast<std::ptrdiff_t>(pos), full.end());
      return;
    }
    const std::size_t length = (std::size_t{full[pos + 2]} << 8 | full[pos + 3]) + 2;
    if (length < 4 || pos + length > full.size()) throw std::runtime_error("JPEG segment runs past the end");
    const bool is_table = marker == 0xDB || marker == 0xC4;  // DQT, DHT
    Bytes& to = is_table ? tables : image;
    to.insert(to.end(), full.begin() + static_cast<std::ptrdiff_t>(pos),
              full.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
  }
  throw std::runtime_error("JPEG without an SOS marker");
}

// A bitmap with alpha: a soft-edged disc, colours multiplied by alpha as
// movies store them; format 3 as a palette of such RGBA entries.
LosslessBitmap MakeAlphaBitmap(Random& rng, std::uint8_t format, Dims d) {
  LosslessBitmap b;
  b.format = format;
  b.width = static_cast<std::uint16_t>(d.width);
  b.height = static_cast<std::uint16_t>(d.height);
  const std::uint64_t w = b.width, h = b.height;
  auto alpha_at = [&](std::uint64_t x, std::uint64_t y) {
    const double dx = (static_cast<double>(x) + 0.5) / static_cast<double>(w) - 0.5;
    const double dy = (static_cast<double>(y) + 0.5) / static_cast<double>(h) - 0.5;
    const double edge = (0.5 - std::sqrt(dx * dx + dy * dy)) * 20;
    return static_cast<std::uint8_t>(std::clamp(edge, 0.0, 1.0) * 255);
  };
  Bytes raw;
  if (format == 3) {
    b.color_table_size = 255;
    for (unsigned i = 0; i < 256; ++i) {
      const auto a = static_cast<std::uint8_t>(i < 16 ? i * 17 : 255);
      for (int c = 0; c < 3; ++c) raw.push_back(static_cast<std::uint8_t>(rng.Below(256) * a / 255));
      raw.push_back(a);
    }
    const std::uint64_t w4 = (w + 3) / 4 * 4;
    for (std::uint64_t y = 0; y < h; ++y)
      for (std::uint64_t x = 0; x < w4; ++x) {
        const std::uint8_t a = alpha_at(x, y);
        raw.push_back(a == 255 ? static_cast<std::uint8_t>(16 + (x / 7 + y / 5 + rng.Below(3)) % 240)
                               : static_cast<std::uint8_t>(a / 17));
      }
  } else {
    raw.resize(4 * w * h);
    FillPixels(rng, raw.data(), raw.size(), 24);
    for (std::uint64_t i = 0; i < w * h; ++i) {
      const std::uint8_t a = alpha_at(i % w, i / w);
      raw[4 * i] = a;
      for (int c = 1; c < 4; ++c) raw[4 * i + c] = static_cast<std::uint8_t>(raw[4 * i + c] * a / 255);
    }
  }
  b.inflated_size = raw.size();
  b.zlib = ZlibCompress(raw);
  return b;
}

MediaPool::MediaPool(std::uint64_t seed) {
  Random rng(seed ^ 0x6A70656770'6F6F6Cull);
  for (const Dims d : kPictureDims) pictures_.push_back(MakePicture(rng, d));
  for (const JpegPicture& p : pictures_)
    if (p.tables != shared_tables()) throw std::runtime_error("libjpeg gave the pictures different tables");

  for (std::uint8_t format : {std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{5}}) {
    std::size_t i = 0;
    for (const Dims d : kBitmapDims) bitmaps_.push_back(MakeBitmap(rng, format, d, kColorTableSizes[i++ % 3]));
  }
  // From a random stream of their own, so that the other media stay as they were.
  Random alpha_rng(seed ^ 0x616c706861ull);
  for (std::uint8_t format : {std::uint8_t{3}, std::uint8_t{5}})
    for (const Dims d : kBitmapDims) alpha_bitmaps_.push_back(MakeAlphaBitmap(alpha_rng, format, d));
}

}  // namespace quarrimo::bench
