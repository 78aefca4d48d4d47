// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/jpeg_decoder.h"

// jpeglib.h expects FILE and size_t to be declared before it.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

namespace quarrimo {
namespace {

// libjpeg reports an error by calling error_exit, which must not return. We
// jump back to the setjmp of the function that called into libjpeg, release
// the decompressor there and hand the message number up; the caller throws.
// Everything live across such a jump (this struct, which the caller owns, and
// the locals of the guarded functions) is a plain C object, so the jump skips
// no destructor. Value-initialise it: a zeroed decompressor is safe to destroy
// even when creating it is what failed.
struct Decompressor {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  std::longjmp(static_cast<Decompressor*>(cinfo->client_data)->jump, 1);
}

// Warnings are counted (num_warnings) but never printed: a library has no
// business writing to stderr.
void Quiet(j_common_ptr) {}

void Prepare(Decompressor& d) {
  d.cinfo.err = jpeg_std_error(&d.errors);
  d.errors.error_exit = JumpBack;
  d.errors.output_message = Quiet;
  d.cinfo.client_data = &d;  // jpeg_create_decompress keeps err and client_data
}

// A libjpeg data source over the held pieces, read where they lie. At the end
// of the data it inserts an EOI and warns, as libjpeg's own memory source
// does, so pieces decode exactly as the same bytes joined would.
struct PieceSource {
  jpeg_source_mgr manager;
  const ByteView* pieces;
  std::size_t count;
  std::size_t next;
};

void NoOp(j_decompress_ptr) {}

boolean NextPiece(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<PieceSource*>(cinfo->src);
  while (src->next < src->count && src->pieces[src->next].empty()) ++src->next;
  if (src->next < src->count) {
    const ByteView piece = src->pieces[src->next++];
    src->manager.next_input_byte = piece.data();
    src->manager.bytes_in_buffer = piece.size();
    return TRUE;
  }
  static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
  WARNMS(cinfo, JWRN_JPEG_EOF);
  src->manager.next_input_byte = kEndOfImage;
  src->manager.bytes_in_buffer = 2;
  return TRUE;
}

void SkipBytes(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* m = cinfo->src;
  if (count <= 0) return;
  auto left = static_cast<std::size_t>(count);
  while (left > m->bytes_in_buffer) {
    left -= m->bytes_in_buffer;
    NextPiece(cinfo);
  }
  m->next_input_byte += left;
  m->bytes_in_buffer -= left;
}

// `src` must outlive the decompressor's use of it; it is a plain C object,
// safe across the error jump.
void UsePieces(Decompressor& d, PieceSource& src, JpegData pieces) {
  src = PieceSource{};
  src.manager.init_source = NoOp;
  src.manager.fill_input_buffer = NextPiece;
  src.manager.skip_input_data = SkipBytes;
  src.manager.resync_to_restart = jpeg_resync_to_restart;
  src.manager.term_source = NoOp;
  src.pieces = pieces.data();
  src.count = pieces.size();
  d.cinfo.src = &src.manager;
  // As libjpeg's memory source does: no data at all is its own error.
  std::size_t total = 0;
  for (const ByteView piece : pieces) total += piece.size();
  if (total == 0) ERREXIT(&d.cinfo, JERR_INPUT_EMPTY);
}

struct HeaderFacts {
  JDIMENSION width;
  JDIMENSION height;
  J_COLOR_SPACE color_space;
  bool adobe;  // an APP14 "Adobe" segment: its CMYK is stored inverted
  std::uint64_t decoder_bytes;
};

// What libjpeg allocates for decoding beside the output (JpegSize::decoder_bytes):
// with several scans, a whole-image array of coefficient blocks per
// component (64 coefficients of 2 bytes, in rows of whole MCUs); always,
// rows of samples for each component as tall as an MCU, twice over
// (the context rows of upsampling), and its own tables and buffers.
std::uint64_t DecoderBytes(const jpeg_decompress_struct& cinfo) {
  constexpr std::uint64_t kTablesAndBuffers = 1 << 20;
  std::uint64_t bytes = kTablesAndBuffers;
  const bool whole_image = jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&cinfo)) != 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    const auto round_up = [](std::uint64_t n, std::uint64_t m) { return m == 0 ? n : (n + m - 1) / m * m; };
    const std::uint64_t blocks_wide = round_up(c.width_in_blocks, static_cast<std::uint64_t>(c.h_samp_factor));
    const std::uint64_t blocks_high = round_up(c.height_in_blocks, static_cast<std::uint64_t>(c.v_samp_factor));
    if (whole_image) bytes += blocks_wide * blocks_high * 64 * sizeof(JCOEF);
    // The component's sample rows and the upsampled rows, each a few MCU rows tall.
    bytes += 4 * blocks_wide * 8 * 8 * static_cast<std::uint64_t>(cinfo.max_v_samp_factor);
    bytes += 4 * std::uint64_t{cinfo.image_width} * 8 * static_cast<std::uint64_t>(cinfo.max_v_samp_factor);
  }
  return bytes;
}

// Runs `work` on a decompressor reading `pieces`, with libjpeg's errors
// jumping back here: the one place that calls setjmp. `work` and `context`
// are plain C (a function pointer and what it points at), safe across the
// jump. False when libjpeg gave up; its message number is then in
// d.errors.msg_code.
bool WithDecompressor(Decompressor& d, JpegData pieces, void (*work)(Decompressor&, void*), void* context) {
  PieceSource src;
  Prepare(d);
  if (setjmp(d.jump) != 0) {
    jpeg_destroy_decompress(&d.cinfo);
    return false;
  }
  jpeg_create_decompress(&d.cinfo);
  UsePieces(d, src, pieces);
  jpeg_read_header(&d.cinfo, TRUE);
  work(d, context);
  jpeg_destroy_decompress(&d.cinfo);
  return true;
}

bool ReadHeader(Decompressor& d, JpegData pieces, HeaderFacts& facts) {
  return WithDecompressor(
      d, pieces,
      [](Decompressor& dd, void* out) {
        *static_cast<HeaderFacts*>(out) = {dd.cinfo.image_width, dd.cinfo.image_height, dd.cinfo.jpeg_color_space,
                                           dd.cinfo.saw_Adobe_marker != 0, DecoderBytes(dd.cinfo)};
      },
      &facts);
}

struct DecodeTarget {
  J_COLOR_SPACE out_color_space;
  int components;
  JDIMENSION width;
  JDIMENSION height;
  std::uint8_t* pixels;  // room for height rows of `stride` bytes
  std::size_t stride;    // at least width × components
  // Run on each row as it is decoded, in place (null: none).
  void (*finish_row)(std::uint8_t* row, JDIMENSION width, bool adobe);
  bool adobe;
  long* warnings;
};

// Decodes every scanline into target.pixels; false when libjpeg gave up.
bool DecodeInto(Decompressor& d, JpegData pieces, const DecodeTarget& target) {
  return WithDecompressor(
      d, pieces,
      [](Decompressor& dd, void* context) {
        const DecodeTarget& t = *static_cast<const DecodeTarget*>(context);
        dd.cinfo.out_color_space = t.out_color_space;
        jpeg_start_decompress(&dd.cinfo);
        // The same bytes were read with the same settings a moment ago;
        // anything else would write outside the buffer, so it stops here.
        if (dd.cinfo.output_width != t.width || dd.cinfo.output_height != t.height ||
            dd.cinfo.output_components != t.components)
          ERREXIT(&dd.cinfo, JERR_BUFFER_SIZE);
        while (dd.cinfo.output_scanline < dd.cinfo.output_height) {
          JSAMPROW row = t.pixels + std::size_t{dd.cinfo.output_scanline} * t.stride;
          if (jpeg_read_scanlines(&dd.cinfo, &row, 1) == 1 && t.finish_row != nullptr)
            t.finish_row(row, t.width, t.adobe);
        }
        jpeg_finish_decompress(&dd.cinfo);
        *t.warnings = dd.errors.num_warnings;
      },
      const_cast<DecodeTarget*>(&target));
}

// libjpeg cannot turn CMYK into RGB, so it is done here. Adobe's programs
// store CMYK inverted (255 = no ink) and mark such files with their APP14
// segment; without that mark the values are taken as amounts of ink.
void CmykToRgbInPlace(std::vector<std::uint8_t>& px, bool inverted) {
  std::size_t out = 0;
  for (std::size_t in = 0; in + 4 <= px.size(); in += 4) {
    unsigned light[4];
    for (int i = 0; i < 4; ++i) light[i] = inverted ? px[in + i] : 255u - px[in + i];
    for (int i = 0; i < 3; ++i) px[out++] = static_cast<std::uint8_t>((light[i] * light[3] + 127) / 255);
  }
  px.resize(out);
}

// One row of RGBA from the row's RGB at its start, widened from its last
// pixel back so that no pixel is overwritten before it is moved.
void RgbRowToRgba(std::uint8_t* row, JDIMENSION width, bool) {
  for (std::size_t i = width; i-- > 0;) {
    row[4 * i + 3] = 255;
    row[4 * i + 2] = row[3 * i + 2];
    row[4 * i + 1] = row[3 * i + 1];
    row[4 * i] = row[3 * i];
  }
}

void CmykRowToRgba(std::uint8_t* row, JDIMENSION width, bool inverted) {
  for (std::size_t i = 0; i < width; ++i) {
    std::uint8_t* px = row + 4 * i;
    unsigned light[4];
    for (int c = 0; c < 4; ++c) light[c] = inverted ? px[c] : 255u - px[c];
    for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>((light[c] * light[3] + 127) / 255);
    px[3] = 255;
  }
}

int ToInt(std::uint64_t v) { return v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : 0; }

}  // namespace

CodecError JpegRejected(int message_number) {
  return CodecError(CodecFailure::kJpegRejected, "JPEG error #" + std::to_string(message_number),
                    {.number = static_cast<std::uint64_t>(message_number)});
}

JpegSize ReadJpegHeader(JpegData pieces) {
  Decompressor d{};
  HeaderFacts facts{};
  if (!ReadHeader(d, pieces, facts)) throw JpegRejected(d.errors.msg_code);
  return {ToInt(facts.width), ToInt(facts.height), facts.decoder_bytes};
}

DecodedPixels DecodeJpeg(JpegData pieces, std::uint64_t max_pixels) {
  Decompressor d{};
  HeaderFacts facts{};
  if (!ReadHeader(d, pieces, facts)) throw JpegRejected(d.errors.msg_code);
  if (std::uint64_t{facts.width} * facts.height > max_pixels) throw JpegRejected(JERR_IMAGE_TOO_BIG);

  const bool cmyk = facts.color_space == JCS_CMYK || facts.color_space == JCS_YCCK;
  DecodedPixels out;
  out.width = ToInt(facts.width);
  out.height = ToInt(facts.height);
  const int components = cmyk ? 4 : 3;
  out.rgb.resize(std::size_t{facts.width} * facts.height * static_cast<std::size_t>(components));
  long warnings = 0;
  const DecodeTarget target{cmyk ? JCS_CMYK : JCS_RGB,
                            components,
                            facts.width,
                            facts.height,
                            out.rgb.data(),
                            std::size_t{facts.width} * static_cast<std::size_t>(components),
                            nullptr,
                            facts.adobe,
                            &warnings};
  Decompressor decoder{};
  if (!DecodeInto(decoder, pieces, target)) throw JpegRejected(decoder.errors.msg_code);
  if (cmyk) CmykToRgbInPlace(out.rgb, facts.adobe);
  out.warnings = static_cast<int>(std::min<long>(warnings, std::numeric_limits<int>::max()));
  return out;
}

DecodedPixels DecodeJpegRgba(JpegData pieces, std::uint64_t max_pixels) {
  Decompressor d{};
  HeaderFacts facts{};
  if (!ReadHeader(d, pieces, facts)) throw JpegRejected(d.errors.msg_code);
  if (std::uint64_t{facts.width} * facts.height > max_pixels) throw JpegRejected(JERR_IMAGE_TOO_BIG);

  const bool cmyk = facts.color_space == JCS_CMYK || facts.color_space == JCS_YCCK;
  DecodedPixels out;
  out.width = ToInt(facts.width);
  out.height = ToInt(facts.height);
  const std::size_t stride = std::size_t{facts.width} * 4;
  out.rgb.resize(stride * facts.height);
  long warnings = 0;
  const DecodeTarget target{cmyk ? JCS_CMYK : JCS_RGB,
                            cmyk ? 4 : 3,
                            facts.width,
                            facts.height,
                            out.rgb.data(),
                            stride,
                            cmyk ? CmykRowToRgba : RgbRowToRgba,
                            facts.adobe,
                            &warnings};
  Decompressor decoder{};
  if (!DecodeInto(decoder, pieces, target)) throw JpegRejected(decoder.errors.msg_code);
  out.warnings = static_cast<int>(std::min<long>(warnings, std::numeric_limits<int>::max()));
  return out;
}

}  // namespace quarrimo
