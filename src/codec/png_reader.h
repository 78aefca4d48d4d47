// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG files read with libpng, into the straight RGBA pictures that
// png_writer.h writes: the pictures that movies hold as whole PNG files.

#include <cstdint>

#include "codec/png_writer.h"
#include "platform/bytes.h"

namespace quarrimo {

// The picture of a whole PNG file (its default image), 8 bits a channel:
// palettes and their transparency, greys, fewer bits and interlacing
// converted, 16-bit channels rounded to 8. Gamma and colour profiles are
// left unapplied, as players and picture readers leave them. Throws
// CodecError (kPictureRejected) with libpng's words when libpng refuses the
// data (a file cut short included), and for a picture of more than
// `max_pixels`, before its pixels are allocated.
RgbaPicture DecodePng(ByteView file, std::uint64_t max_pixels);

}  // namespace quarrimo
