// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/filter_records.h"

#include <bit>

namespace quarrimo {
namespace {

// Decodes a FILTERLIST field by field in stored order. ReadFilterList takes the count and calls
// ReadFilter once per entry; that picks a layout by the type byte and must leave the shared reader
// exactly at the next entry. Entries carry no length, so a layout that reads one byte too many or
// too few puts the later filters out of step. Floats are the stored 32 bits reinterpreted, not
// converted.
float ReadFloat(BitReader& bits) { return std::bit_cast<float>(bits.u32le()); }

// Inner, knockout, composite source, then 5 bits of passes; or, for the
// bevels and gradients, on top and 4 bits of passes.
FilterPasses ReadPasses(BitReader& bits, bool with_on_top) {
  const std::uint8_t b = bits.u8();
  FilterPasses f;
  f.inner = (b & 0x80) != 0;
  f.knockout = (b & 0x40) != 0;
  f.composite_source = (b & 0x20) != 0;
  // The same bit means two things: 0x93 gives inner, on_top and 3 passes here, but inner and 19
  // passes in the other branch.
  if (with_on_top) {
    f.on_top = (b & 0x10) != 0;
    f.passes = b & 0x0F;
  } else {
    f.passes = b & 0x1F;
  }
  return f;
}

GradientFilter ReadGradientFilter(BitReader& bits, bool bevel) {
  GradientFilter g;
  g.bevel = bevel;
  // The colours, then their ratios.
  const std::uint8_t count = bits.u8();
  // Each stop is pushed with ratio 0 and completed by the second loop: three stops are 12 bytes of
  // colours, then 3 of ratios. A count of 0 reads neither.
  for (unsigned i = 0; i < count; ++i) g.stops.push_back({ReadRgba(bits), 0});
  for (GradientFilterStop& stop : g.stops) stop.ratio = bits.u8();
  g.blur_x = bits.s32le();
  g.blur_y = bits.s32le();
  g.angle = bits.s32le();
  g.distance = bits.s32le();
  g.strength = bits.s16le();
  g.flags = ReadPasses(bits, true);
  return g;
}

Filter ReadFilter(BitReader& bits) {
  // Taken before the type byte, so that the error below points at the filter's start.
  const std::size_t at = bits.BytesUsed();
  const std::uint8_t type = bits.u8();
  switch (type) {
    case 0: {
      DropShadowFilter f;
      f.colour = ReadRgba(bits);
      f.blur_x = bits.s32le();
      f.blur_y = bits.s32le();
      f.angle = bits.s32le();
      f.distance = bits.s32le();
      f.strength = bits.s16le();
      f.flags = ReadPasses(bits, false);
      return f;
    }
    case 1: {
      BlurFilter f;
      f.blur_x = bits.s32le();
      f.blur_y = bits.s32le();
      // The passes are the upper five bits, so 0x18 gives 3; the lower three are dropped.
      f.passes = static_cast<std::uint8_t>(bits.u8() >> 3);
      return f;
    }
    case 2: {
      GlowFilter f;
      f.colour = ReadRgba(bits);
      f.blur_x = bits.s32le();
      f.blur_y = bits.s32le();
      f.strength = bits.s16le();
      f.flags = ReadPasses(bits, false);
      return f;
    }
    case 3: {
      BevelFilter f;
      f.highlight = ReadRgba(bits);
      f.shadow = ReadRgba(bits);
      f.blur_x = bits.s32le();
      f.blur_y = bits.s32le();
      f.angle = bits.s32le();
      f.distance = bits.s32le();
      f.strength = bits.s16le();
      f.flags = ReadPasses(bits, true);
      return f;
    }
    case 4: return ReadGradientFilter(bits, false);
    case 5: {
      ConvolutionFilter f;
      f.columns = bits.u8();
      f.rows = bits.u8();
      f.divisor = ReadFloat(bits);
      f.bias = ReadFloat(bits);
      // At most 255 × 255 = 65025, so the product can't overflow; a zero side leaves the matrix
      // empty.
      const unsigned entries = unsigned{f.columns} * f.rows;
      for (unsigned i = 0; i < entries; ++i) f.matrix.push_back(ReadFloat(bits));
      f.default_colour = ReadRgba(bits);
      const std::uint8_t flags = bits.u8();
      f.clamp = (flags & 0x02) != 0;
      f.preserve_alpha = (flags & 0x01) != 0;
      return f;
    }
    case 6: {
      ColourMatrixFilter f;
      for (float& v : f.matrix) v = ReadFloat(bits);
      return f;
    }
    case 7: return ReadGradientFilter(bits, true);
    default: break;
  }
  throw ProblemError(ReadCode::kRecordUnknown, {.offset = at, .kind = type});
}

}  // namespace

std::vector<Filter> ReadFilterList(BitReader& bits) {
  const std::uint8_t count = bits.u8();
  std::vector<Filter> filters;
  for (unsigned i = 0; i < count; ++i) filters.push_back(ReadFilter(bits));
  return filters;
}

}  // namespace quarrimo
