// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small records that the vector tags and the timeline's tags share:
// colours, MATRIX, CXFORM and CXFORMWITHALPHA, RECT (TwipsRect, movie.h),
// strings, SOUNDINFO and the blend modes. Each is read from a BitReader,
// from the next whole byte, and throws the BitReader's kTagTruncated when the
// span ends inside it. The bit-packed ones (RECT, MATRIX, CXFORM) fill their
// last byte: what follows them starts at the next, bit fields too (the
// NumFillBits after a line style whose fill ends with a MATRIX). Numbers stay
// as the file holds them: twips, 8.8 and 16.16 fixed point as their raw
// integers.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "swf/bit_reader.h"
#include "swf/movie.h"

namespace quarrimo {

// RGB (alpha 255) or RGBA, in the file's order.
struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  bool operator==(const Colour&) const = default;
};
Colour ReadRgb(BitReader& bits);
Colour ReadRgba(BitReader& bits);

// A point or a displacement, in twips.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// MATRIX: x' = scale_x·x + rotate_skew1·y + translate_x, y' = rotate_skew0·x +
// scale_y·y + translate_y, the factors 16.16 fixed point. The flags say which
// parts the file wrote; an absent part keeps the identity's values.
struct Matrix {
  static constexpr std::int32_t kOne = 1 << 16;
  bool has_scale = false;
  std::int32_t scale_x = kOne;
  std::int32_t scale_y = kOne;
  bool has_rotate = false;
  std::int32_t rotate_skew0 = 0;
  std::int32_t rotate_skew1 = 0;
  std::int32_t translate_x = 0;  // twips
  std::int32_t translate_y = 0;
  bool operator==(const Matrix&) const = default;
};
Matrix ReadMatrix(BitReader& bits);

// CXFORM (no alpha terms) and CXFORMWITHALPHA: colour' = colour·mult/256 +
// add per channel. The fields are at most 15 bits wide.
struct ColourTransform {
  bool has_mult = false;
  std::int16_t mult_r = 256;  // 8.8 fixed point
  std::int16_t mult_g = 256;
  std::int16_t mult_b = 256;
  std::int16_t mult_a = 256;  // with alpha only
  bool has_add = false;
  std::int16_t add_r = 0;
  std::int16_t add_g = 0;
  std::int16_t add_b = 0;
  std::int16_t add_a = 0;  // with alpha only
  bool operator==(const ColourTransform&) const = default;
};
ColourTransform ReadColourTransform(BitReader& bits, bool with_alpha);

TwipsRect ReadRect(BitReader& bits);

// STRING: bytes up to a 0 byte, which the view leaves out; a span that ends
// before the 0 throws kTagTruncated. The bytes are as the file holds them
// (UTF-8 from SWF 6 on, a legacy code page before).
ByteView ReadString(BitReader& bits);
// A UI8 length, then that many bytes (font names; they may end with a 0
// byte of their own, which is kept).
ByteView ReadLengthPrefixed(BitReader& bits);

// SOUNDINFO: how a sound is started (DefineButtonSound, StartSound).
struct SoundEnvelopePoint {
  std::uint32_t position = 0;  // in 44 kHz samples
  std::uint16_t left = 0;      // 0 to 32768
  std::uint16_t right = 0;
};
struct SoundInfo {
  bool sync_stop = false;
  bool sync_no_multiple = false;
  std::optional<std::uint32_t> in_point{};  // in samples
  std::optional<std::uint32_t> out_point{};
  std::optional<std::uint16_t> loops{};
  std::optional<std::vector<SoundEnvelopePoint>> envelope{};
};
SoundInfo ReadSoundInfo(BitReader& bits);

// BlendMode of PlaceObject3 and of DefineButton2's records; 0 and 1 both
// mean normal. A movie may hold other values (BlendModeFrom gives nothing).
enum class BlendMode : std::uint8_t {
  kNormal0 = 0,
  kNormal = 1,
  kLayer = 2,
  kMultiply = 3,
  kScreen = 4,
  kLighten = 5,
  kDarken = 6,
  kDifference = 7,
  kAdd = 8,
  kSubtract = 9,
  kInvert = 10,
  kAlpha = 11,
  kErase = 12,
  kOverlay = 13,
  kHardLight = 14,
};
std::optional<BlendMode> BlendModeFrom(std::uint8_t value);

}  // namespace quarrimo
