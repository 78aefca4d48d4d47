// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FILTERLIST: the bitmap filters of PlaceObject3 and of DefineButton2's
// records. A count byte, then each FILTER as a type byte and its fields.
// A type the format has no layout for (above 7) ends the reading with
// kRecordUnknown, since nothing tells how long it is. Blur sizes, angles and
// distances are 16.16 fixed point and strengths 8.8, as their raw integers;
// the convolution and colour matrix filters hold 32-bit floats.

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "swf/basic_records.h"
#include "swf/bit_reader.h"

namespace quarrimo {

// What the shadow, glow and bevel filters share after their own fields.
struct FilterPasses {
  bool inner = false;
  bool knockout = false;
  bool composite_source = false;
  bool on_top = false;       // bevels only
  std::uint8_t passes = 0;   // 5 bits; 4 with on_top's bit beside them
};

struct DropShadowFilter {  // 0
  Colour colour;
  std::int32_t blur_x = 0, blur_y = 0, angle = 0, distance = 0;  // 16.16 (angle in radians)
  std::int16_t strength = 0;                                     // 8.8
  FilterPasses flags;
};
struct BlurFilter {  // 1
  std::int32_t blur_x = 0, blur_y = 0;
  std::uint8_t passes = 0;  // 5 bits
};
struct GlowFilter {  // 2
  Colour colour;
  std::int32_t blur_x = 0, blur_y = 0;
  std::int16_t strength = 0;
  FilterPasses flags;
};
struct BevelFilter {  // 3
  // The format's documents name the shadow first; players read the
  // highlight there.
  Colour highlight;
  Colour shadow;
  std::int32_t blur_x = 0, blur_y = 0, angle = 0, distance = 0;
  std::int16_t strength = 0;
  FilterPasses flags;
};
struct GradientFilterStop {
  Colour colour;
  std::uint8_t ratio = 0;
};
struct GradientFilter {  // 4 (gradient glow) and 7 (gradient bevel)
  bool bevel = false;
  std::vector<GradientFilterStop> stops;
  std::int32_t blur_x = 0, blur_y = 0, angle = 0, distance = 0;
  std::int16_t strength = 0;
  FilterPasses flags;
};
struct ConvolutionFilter {  // 5
  std::uint8_t columns = 0;
  std::uint8_t rows = 0;
  float divisor = 0;
  float bias = 0;
  std::vector<float> matrix;  // rows × columns, row by row
  Colour default_colour;
  bool clamp = false;
  bool preserve_alpha = false;
};
struct ColourMatrixFilter {  // 6
  std::array<float, 20> matrix{};  // 4 rows of 5
};

using Filter = std::variant<DropShadowFilter, BlurFilter, GlowFilter, BevelFilter, GradientFilter, ConvolutionFilter,
                            ColourMatrixFilter>;

// A FILTERLIST from the next whole byte.
std::vector<Filter> ReadFilterList(BitReader& bits);

}  // namespace quarrimo
