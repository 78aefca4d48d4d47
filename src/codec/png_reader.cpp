// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/codec_error.h"

namespace quarrimo {
namespace {

// What libpng reads from and where it leaves its words. A plain struct:
// libpng reports errors by jumping back over its own frames.
struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  char message[200];
};

void Read(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (n > source->size - source->at) png_error(png, "the file ends before its picture does");
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* source = static_cast<Source*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Reads the header and asks libpng for 8-bit RGBA rows. Only plain C objects
// are live across libpng's error jump.
bool ReadHeader(Reader& r, png_uint_32& width, png_uint_32& height) {
  if (setjmp(png_jmpbuf(r.png)) != 0) return false;
  png_read_info(r.png, r.info);
  int depth = 0, colour = 0;
  png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(r.png);
  if (depth == 16) png_set_scale_16(r.png);
  // Rows that have no alpha channel after the steps above get an opaque one.
  if (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_PALETTE)
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != std::size_t{width} * 4) png_error(r.png, "unexpected row layout");
  return true;
}

// The chunks after the image data are not read: a picture whose rows are
// all there is whole, whatever follows them.
bool ReadRows(Reader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png)) != 0) return false;
  png_read_image(r.png, rows);
  return true;
}

CodecError Rejected(const std::string& why) { return CodecError(CodecFailure::kPictureRejected, "PNG: " + why); }

}  // namespace

RgbaPicture DecodePng(ByteView file, std::uint64_t max_pixels) {
  Source source{file.data(), file.size(), 0, {}};
  Reader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
  if (r.png == nullptr) throw Rejected("libpng cannot start");
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) throw Rejected("libpng cannot start");
  png_set_read_fn(r.png, &source, Read);

  png_uint_32 width = 0, height = 0;
  if (!ReadHeader(r, width, height)) throw Rejected(source.message);
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > max_pixels)
    throw Rejected(std::to_string(width) + "×" + std::to_string(height) + " pixels, more than " +
                   std::to_string(max_pixels));
  RgbaPicture picture{width, height, Bytes(static_cast<std::size_t>(pixels * 4))};
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture.pixels.data() + std::size_t{y} * width * 4;
  if (!ReadRows(r, rows.data())) throw Rejected(source.message);
  return picture;
}

}  // namespace quarrimo
