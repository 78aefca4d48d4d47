// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/png_writer.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "codec/codec_error.h"
#include "platform/cancellation.h"

namespace quarrimo {
namespace {

// Pictures are written when the user saves them, so speed matters as much as
// size. The "up" filter turns the rows of artwork into runs of zeros; palette
// pictures are left unfiltered, as PNG advises. The filtered rows are then
// compressed in one piece by libdeflate at its fastest level, which is two
// to three times as fast as zlib's run-length strategy and compresses as
// well or better (measured on the benchmark movie's bitmaps); libpng frames
// the result. A picture too large to hold twice (its rows and their
// filtered copy) streams its rows through libpng and zlib's run-length
// strategy instead.
constexpr int kLibdeflateLevel = 1;
constexpr int kZlibLevel = 6;
constexpr std::size_t kMostFilteredAtOnce = std::size_t{64} << 20;

// What one encoding needs, reached from libpng's callbacks. A plain struct:
// libpng reports errors by jumping back over its own frames.
struct Sink {
  Bytes* out;
  char message[200];
};

void Write(png_structp png, png_bytep data, png_size_t n) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + n);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct Picture {
  std::uint32_t width;
  std::uint32_t height;
  int colour_type;
  const std::uint8_t* rows;
  std::size_t stride;
  const png_color* palette;  // palette pictures only
  const png_byte* alpha;     // the palette's alpha values
  int entries;
  Bytes* owned = nullptr;  // the rows' buffer, to let go of once filtered; null when the caller keeps it

  int Filter() const { return colour_type == PNG_COLOR_TYPE_PALETTE ? PNG_FILTER_VALUE_NONE : PNG_FILTER_VALUE_UP; }
  std::size_t RowBytes() const { return std::size_t{width} * (colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : 4); }
  std::size_t FilteredBytes() const { return std::size_t{height} * (1 + RowBytes()); }
};

std::uint64_t FilteredBytes(std::uint32_t width, std::uint32_t height, bool palette) {
  return std::uint64_t{height} * (1 + std::uint64_t{width} * (palette ? 1 : 4));
}

// What libpng and zlib hold while they stream the rows (zlib's window and
// hash chains at level 6, the row buffers of a picture as wide as a
// format allows), and libdeflate's compressor: far below this.
constexpr std::uint64_t kEncoderState = std::uint64_t{2} << 20;

// The most a file of `filtered` bytes of rows can take as libpng writes it:
// the signature and the header chunks, the palette, the rows compressed
// (no more than zlib's bound, or libdeflate's), each IDAT chunk's 12 bytes
// of framing (libpng writes one per 8 KiB of its buffer), and IEND.
std::uint64_t FileBound(std::uint64_t filtered, bool at_once) {
  const std::uint64_t data = at_once ? libdeflate_zlib_compress_bound(nullptr, static_cast<std::size_t>(filtered))
                                     : compressBound(static_cast<uLong>(filtered));
  return 8 + 25 + (12 + 3 * 256) + (12 + 256) + data + 12 * (data / 8192 + 1) + 12;
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The image data of an IDAT chunk: the rows, each led by its filter type,
// as one zlib stream.
// Both buffers are left uninitialised: each is written whole before it is
// read, and clearing them first costs as much as filtering.
struct Idat {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

Idat CompressedRows(const Picture& p) {
  const std::size_t row_bytes = p.RowBytes();
  const std::size_t filtered_size = p.FilteredBytes();
  std::unique_ptr<std::uint8_t[]> filtered(new std::uint8_t[filtered_size]);
  std::uint8_t* out = filtered.get();
  for (std::uint32_t y = 0; y < p.height; ++y) {
    CheckCancelled();  // a picture of many rows is made for a preview
    const std::uint8_t* row = p.rows + std::size_t{y} * p.stride;
    *out++ = static_cast<std::uint8_t>(p.Filter());
    if (p.Filter() == PNG_FILTER_VALUE_UP && y > 0) {
      const std::uint8_t* above = row - p.stride;
      for (std::size_t i = 0; i < row_bytes; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
    } else {
      std::copy_n(row, row_bytes, out);  // the row above the first is taken as zeros
    }
    out += row_bytes;
  }
  // The filtered rows are all that is needed of the picture from here on.
  if (p.owned != nullptr) Bytes().swap(*p.owned);
  const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kLibdeflateLevel));
  if (!compressor) throw std::bad_alloc();
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered_size);
  Idat idat{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[bound]), 0};
  idat.size = libdeflate_zlib_compress(compressor.get(), filtered.get(), filtered_size, idat.data.get(), bound);
  if (idat.size == 0) throw CodecError(CodecFailure::kEncoderFailed, "PNG: the rows cannot be compressed");
  filtered.reset();
  return idat;
}

// Only plain C objects are live across libpng's error jump. With `idat`,
// the image data is that, compressed already; without, libpng filters and
// compresses the rows.
bool WritePicture(Sink& sink, const Picture& p, const Idat* idat) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (info == nullptr) png_error(png, "out of memory");
  png_set_write_fn(png, &sink, Write, Flush);
  png_set_compression_level(png, kZlibLevel);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, p.Filter() == PNG_FILTER_VALUE_UP ? PNG_FILTER_UP : PNG_FILTER_NONE);
  png_set_IHDR(png, info, p.width, p.height, 8, p.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (p.colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, p.palette, p.entries);
    png_set_tRNS(png, info, p.alpha, p.entries, nullptr);
  }
  png_write_info(png, info);
  if (idat != nullptr) {
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), idat->data.get(), idat->size);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  } else {
    for (std::uint32_t y = 0; y < p.height; ++y) png_write_row(png, p.rows + std::size_t{y} * p.stride);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return true;
}

Bytes Encode(const Picture& p) {
  // An IDAT chunk holds less than 2 GiB; so does one libdeflate call.
  Idat idat;
  const bool at_once = p.FilteredBytes() <= kMostFilteredAtOnce;
  if (at_once) idat = CompressedRows(p);
  // Room for the whole file at once: growing it as libpng writes would hold
  // the old and the new buffer together, half again the file at the least.
  // Reserved memory that is never written costs nothing.
  Bytes out;
  out.reserve(at_once ? idat.size + 2048 : static_cast<std::size_t>(FileBound(p.FilteredBytes(), false)));
  Sink sink{&out, {}};
  if (!WritePicture(sink, p, at_once ? &idat : nullptr)) throw CodecError(CodecFailure::kEncoderFailed, std::string("PNG: ") + sink.message);
  return out;
}

}  // namespace

Bytes EncodePng(const RgbaPicture& picture) {
  return Encode({picture.width, picture.height, PNG_COLOR_TYPE_RGB_ALPHA, picture.pixels.data(),
                 std::size_t{picture.width} * 4, nullptr, nullptr, 0});
}

Bytes EncodePng(RgbaPicture&& picture) {
  RgbaPicture held = std::move(picture);
  return Encode({held.width, held.height, PNG_COLOR_TYPE_RGB_ALPHA, held.pixels.data(), std::size_t{held.width} * 4,
                 nullptr, nullptr, 0, &held.pixels});
}

std::uint64_t PngEncodingMemory(std::uint32_t width, std::uint32_t height, bool palette, std::uint64_t picture_bytes,
                                bool released) {
  const std::uint64_t filtered = FilteredBytes(width, height, palette);
  if (filtered > kMostFilteredAtOnce)  // streamed: the picture and the file as it grows
    return picture_bytes + FileBound(filtered, false) + kEncoderState;
  // Filtered with the picture beside them, then compressed (the picture let
  // go of, if it may be), then framed into the file beside the compressed rows.
  const std::uint64_t kept = released ? 0 : picture_bytes;
  const std::uint64_t compressed = libdeflate_zlib_compress_bound(nullptr, static_cast<std::size_t>(filtered));
  return std::max({picture_bytes + filtered, kept + filtered + compressed, kept + compressed + compressed + 2048}) +
         kEncoderState;
}

Bytes EncodeIndexedPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> indices,
                       std::size_t stride, std::span<const std::uint8_t> rgba_palette) {
  int used = 0;
  for (std::uint32_t y = 0; width > 0 && y < height; ++y) {
    const auto row = indices.subspan(std::size_t{y} * stride, width);
    used = std::max<int>(used, *std::max_element(row.begin(), row.end()) + 1);
  }
  const int given = static_cast<int>(std::min<std::size_t>(rgba_palette.size() / 4, 256));
  const int entries = std::max(used, std::max(given, 1));
  png_color colours[256] = {};
  png_byte alpha[256] = {};
  for (int i = 0; i < given; ++i) {
    colours[i] = {rgba_palette[4 * i], rgba_palette[4 * i + 1], rgba_palette[4 * i + 2]};
    alpha[i] = rgba_palette[4 * i + 3];
  }
  return Encode({width, height, PNG_COLOR_TYPE_PALETTE, indices.data(), stride, colours, alpha, entries});
}

}  // namespace quarrimo
