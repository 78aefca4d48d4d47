// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/basic_records.h"

#include <array>

#include "swf/enum_from.h"

namespace quarrimo {

// Decodes small records shared by SWF tags, taking fields from the caller's BitReader in file
// order. The reader's position is the state that links the calls, so a field skipped or read twice
// shifts everything after it. The bit-packed readers align before and after themselves, while the
// others rely on byte reads that align on their own. A span that ends early makes the reader
// throw, so no partial record is returned.
Colour ReadRgb(BitReader& bits) {
  const ByteView v = bits.bytes(3);
  return Colour{v[0], v[1], v[2], 255};
}

Colour ReadRgba(BitReader& bits) {
  const ByteView v = bits.bytes(4);
  return Colour{v[0], v[1], v[2], v[3]};
}

Matrix ReadMatrix(BitReader& bits) {
  bits.Align();
  Matrix m;
  m.has_scale = bits.flag();
  if (m.has_scale) {
    // A width of 0 takes no bits and reads as 0, so a scale that is present with width 0 replaces
    // the identity's 65536 by 0.
    const unsigned n = bits.ub(5);
    m.scale_x = bits.fb(n);
    m.scale_y = bits.fb(n);
  }
  m.has_rotate = bits.flag();
  if (m.has_rotate) {
    const unsigned n = bits.ub(5);
    m.rotate_skew0 = bits.fb(n);
    m.rotate_skew1 = bits.fb(n);
  }
  const unsigned n = bits.ub(5);
  m.translate_x = bits.sb(n);
  m.translate_y = bits.sb(n);
  bits.Align();
  return m;
}

ColourTransform ReadColourTransform(BitReader& bits, bool with_alpha) {
  bits.Align();
  ColourTransform c;
  c.has_add = bits.flag();
  c.has_mult = bits.flag();
  const unsigned n = bits.ub(4);
  // Four bits of width make at most 15 bits: every field fits 16.
  const auto field = [&] { return static_cast<std::int16_t>(bits.sb(n)); };
  // The add flag comes first, but the mult terms precede the add terms, so these two blocks cannot
  // trade places.
  if (c.has_mult) {
    c.mult_r = field();
    c.mult_g = field();
    c.mult_b = field();
    if (with_alpha) c.mult_a = field();
  }
  if (c.has_add) {
    c.add_r = field();
    c.add_g = field();
    c.add_b = field();
    if (with_alpha) c.add_a = field();
  }
  bits.Align();
  return c;
}

TwipsRect ReadRect(BitReader& bits) {
  bits.Align();
  const unsigned n = bits.ub(5);
  TwipsRect r;
  r.x_min = bits.sb(n);
  r.x_max = bits.sb(n);
  r.y_min = bits.sb(n);
  r.y_max = bits.sb(n);
  bits.Align();
  return r;
}

ByteView ReadString(BitReader& bits) {
  bits.Align();
  const ByteView all = bits.data();
  const std::size_t start = bits.BytesUsed();
  for (std::size_t i = start; i < all.size(); ++i) {
    if (all[i] == 0) {
      // `i` and `start` both count from the start of the whole span. For the bytes 41 42 00 this
      // takes two, and the u8 below consumes the 0 so that the next field starts after it.
      const ByteView text = bits.bytes(i - start);
      bits.u8();
      return text;
    }
  }
  bits.bytes(all.size() - start + 1);  // throws: no room for the 0 byte
  return {};
}

ByteView ReadLengthPrefixed(BitReader& bits) {
  const std::uint8_t length = bits.u8();
  return bits.bytes(length);
}

SoundInfo ReadSoundInfo(BitReader& bits) {
  const std::uint8_t flags = bits.u8();
  SoundInfo s;
  s.sync_stop = (flags & 0x20) != 0;
  s.sync_no_multiple = (flags & 0x10) != 0;
  if (flags & 0x01) s.in_point = bits.u32le();
  if (flags & 0x02) s.out_point = bits.u32le();
  if (flags & 0x04) s.loops = bits.u16le();
  if (flags & 0x08) {
    const std::uint8_t points = bits.u8();
    // Created before the loop, so a point count of 0 gives an empty envelope rather than none.
    s.envelope.emplace();
    for (unsigned i = 0; i < points; ++i) {
      SoundEnvelopePoint p;
      p.position = bits.u32le();
      p.left = bits.u16le();
      p.right = bits.u16le();
      s.envelope->push_back(p);
    }
  }
  return s;
}

std::optional<BlendMode> BlendModeFrom(std::uint8_t value) {
  return Known(value, std::array{BlendMode::kNormal0, BlendMode::kNormal, BlendMode::kLayer, BlendMode::kMultiply,
                                 BlendMode::kScreen, BlendMode::kLighten, BlendMode::kDarken, BlendMode::kDifference,
                                 BlendMode::kAdd, BlendMode::kSubtract, BlendMode::kInvert, BlendMode::kAlpha,
                                 BlendMode::kErase, BlendMode::kOverlay, BlendMode::kHardLight});
}

}  // namespace quarrimo
