// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG decoding with libjpeg, over data that may lie in several pieces (an
// image assembled from parts of a movie is read where the parts lie, as if
// they were joined). Nothing here prints: libjpeg's warnings are counted.

#include <cstdint>
#include <span>
#include <vector>

#include "codec/codec_error.h"
#include "platform/bytes.h"

namespace quarrimo {

// The pieces that, one after the other, make the JPEG data.
using JpegData = std::span<const ByteView>;

// A decoder error: CodecError of kind kJpegRejected, with libjpeg's message
// number as its figure and "JPEG error #<number>" as its words.
CodecError JpegRejected(int message_number);

struct JpegSize {
  int width = 0;
  int height = 0;
  // What decoding the picture takes beside the decoded pixels: a picture of
  // several scans (progressive, as most often) is held whole as its
  // coefficients, two bytes for each sample of each component, until its
  // last scan; a single scan only needs a few rows of them.
  std::uint64_t decoder_bytes = 0;
};

// Parses the header (up to the first scan) and gives the picture's size;
// throws JpegRejected when libjpeg rejects it.
JpegSize ReadJpegHeader(JpegData pieces);

struct DecodedPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel (DecodeJpegRgba: 4), top row first, rows packed
  // Corrupt-data warnings libjpeg raised on the way (a truncated scan, say):
  // the picture is still complete in size, but parts of it may be grey.
  int warnings = 0;
};

// Decodes the whole picture to RGB (greyscale and CMYK pictures converted).
// Throws JpegRejected on damaged data, and for a picture above `max_pixels`
// rather than allocate whatever its header claims.
DecodedPixels DecodeJpeg(JpegData pieces, std::uint64_t max_pixels);

// The same, 4 bytes per pixel (red, green, blue and an alpha of 255 for the
// caller to fill), decoded straight into that buffer: nothing picture-sized
// besides it. `rgb` then holds these bytes.
DecodedPixels DecodeJpegRgba(JpegData pieces, std::uint64_t max_pixels);

}  // namespace quarrimo
