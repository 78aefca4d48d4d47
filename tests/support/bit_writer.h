// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes the bit-packed records of SWF for tests, as the format lays them
// out and independently of the reader: fields most significant bit first,
// whole-byte fields little-endian from the next whole byte. With the
// SwfBuilder a test builds a tag's body readably:
//   BitWriter w;
//   w.U16(1);  // the id
//   WriteRect(w, 0, 200, 0, 100);
//   ...
//   SwfBuilder().Tag(2, w.Take()).End().Fws()

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "swf_builder.h"

namespace quarrimo::test {

class BitWriter {
 public:
  BitWriter& Ub(std::uint32_t value, unsigned bits) {
    if (bits < 32 && (value >> bits) != 0) throw std::logic_error("a value wider than its field");
    for (unsigned b = bits; b-- > 0;) Bit((value >> b) & 1u);
    return *this;
  }
  BitWriter& Sb(std::int32_t value, unsigned bits) {
    if (bits == 0) {
      if (value != 0) throw std::logic_error("a value wider than its field");
      return *this;
    }
    if (bits < 32 && (value < -(std::int64_t{1} << (bits - 1)) || value >= (std::int64_t{1} << (bits - 1))))
      throw std::logic_error("a value wider than its field");
    const std::uint32_t raw = static_cast<std::uint32_t>(value);
    for (unsigned b = bits; b-- > 0;) Bit((raw >> b) & 1u);
    return *this;
  }
  BitWriter& Flag(bool on) { return Ub(on ? 1 : 0, 1); }
  // Pads the byte begun with zero bits.
  BitWriter& Align() {
    used_ = 8;
    return *this;
  }
  BitWriter& Raw(const Bytes& bytes) {
    Align();
    Append(out_, bytes);
    return *this;
  }
  BitWriter& U8(std::uint8_t v) { return Raw(test::U8(v)); }
  BitWriter& U16(std::uint16_t v) { return Raw(test::U16(v)); }
  BitWriter& S16(std::int16_t v) { return Raw(test::U16(static_cast<std::uint16_t>(v))); }
  BitWriter& U32(std::uint32_t v) { return Raw(test::U32(v)); }
  // A STRING: the bytes, then a 0 byte.
  BitWriter& String(const std::string& s) { return Raw(Concat({Text(s), test::U8(0)})); }
  BitWriter& Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Raw({r, g, b}); }
  BitWriter& Rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return Raw({r, g, b, a}); }

  std::size_t size() const { return out_.size(); }
  const Bytes& bytes() const { return out_; }
  Bytes Take() {
    Align();
    return std::move(out_);
  }

 private:
  void Bit(std::uint32_t on) {
    if (used_ == 8) {
      out_.push_back(0);
      used_ = 0;
    }
    if (on) out_.back() = static_cast<std::uint8_t>(out_.back() | (0x80 >> used_));
    ++used_;
  }

  Bytes out_;
  unsigned used_ = 8;  // bits used in the last byte
};

// The fewest bits of an SB field that hold every value (0 when all are 0).
inline unsigned SignedBits(std::initializer_list<std::int32_t> values) {
  unsigned bits = 0;
  for (const std::int32_t v : values) {
    unsigned need = 0;
    if (v != 0) {
      need = 1;
      while (v < -(std::int64_t{1} << (need - 1)) || v >= (std::int64_t{1} << (need - 1))) ++need;
    }
    bits = std::max(bits, need);
  }
  return bits;
}

// RECT at the next whole byte, its fields as wide as the widest needs; like
// MATRIX and CXFORM below it fills its last byte.
inline void WriteRect(BitWriter& w, std::int32_t x_min, std::int32_t x_max, std::int32_t y_min, std::int32_t y_max) {
  const unsigned n = SignedBits({x_min, x_max, y_min, y_max});
  w.Align().Ub(n, 5).Sb(x_min, n).Sb(x_max, n).Sb(y_min, n).Sb(y_max, n).Align();
}

// MATRIX at the next whole byte: the scale and rotation (16.16) when given,
// the translation (twips) always.
struct MatrixFields {
  std::optional<std::pair<std::int32_t, std::int32_t>> scale{};   // x, y
  std::optional<std::pair<std::int32_t, std::int32_t>> rotate{};  // skew0, skew1
  std::int32_t tx = 0, ty = 0;
};
inline void WriteMatrix(BitWriter& w, const MatrixFields& m) {
  w.Align();
  w.Flag(m.scale.has_value());
  if (m.scale) {
    const unsigned n = SignedBits({m.scale->first, m.scale->second});
    w.Ub(n, 5).Sb(m.scale->first, n).Sb(m.scale->second, n);
  }
  w.Flag(m.rotate.has_value());
  if (m.rotate) {
    const unsigned n = SignedBits({m.rotate->first, m.rotate->second});
    w.Ub(n, 5).Sb(m.rotate->first, n).Sb(m.rotate->second, n);
  }
  const unsigned n = SignedBits({m.tx, m.ty});
  w.Ub(n, 5).Sb(m.tx, n).Sb(m.ty, n).Align();
}

// CXFORM (3 channels) or CXFORMWITHALPHA (4) at the next whole byte, its
// fields as wide as the widest needs unless `bits` says.
struct CxformFields {
  std::optional<std::array<std::int32_t, 4>> mult{};  // r, g, b, a (8.8)
  std::optional<std::array<std::int32_t, 4>> add{};
};
inline void WriteCxform(BitWriter& w, const CxformFields& c, bool with_alpha,
                        std::optional<unsigned> bits = std::nullopt) {
  const std::size_t channels = with_alpha ? 4 : 3;
  unsigned n = 0;
  for (const auto& terms : {c.mult, c.add})
    if (terms)
      for (std::size_t i = 0; i < channels; ++i) n = std::max(n, SignedBits({(*terms)[i]}));
  n = bits.value_or(n);
  w.Align().Flag(c.add.has_value()).Flag(c.mult.has_value()).Ub(n, 4);
  for (const auto& terms : {c.mult, c.add})
    if (terms)
      for (std::size_t i = 0; i < channels; ++i) w.Sb((*terms)[i], n);
  w.Align();
}

// SHAPERECORDs, bit-packed one after the other, with the NumFillBits and
// NumLineBits of the styles in force.
class ShapeRecordWriter {
 public:
  ShapeRecordWriter(BitWriter& w, unsigned fill_bits, unsigned line_bits)
      : w_(w), fill_bits_(fill_bits), line_bits_(line_bits) {}

  struct Change {
    std::optional<std::pair<std::int32_t, std::int32_t>> move_to{};
    std::optional<std::uint32_t> fill0{};
    std::optional<std::uint32_t> fill1{};
    std::optional<std::uint32_t> line{};
    // The bytes of FILLSTYLEARRAY and LINESTYLEARRAY, and the new widths.
    std::optional<Bytes> new_styles{};
    unsigned new_fill_bits = 0, new_line_bits = 0;
  };
  ShapeRecordWriter& StyleChange(const Change& c) {
    w_.Ub(0, 1)
        .Flag(c.new_styles.has_value())
        .Flag(c.line.has_value())
        .Flag(c.fill1.has_value())
        .Flag(c.fill0.has_value())
        .Flag(c.move_to.has_value());
    if (c.move_to) {
      const unsigned n = SignedBits({c.move_to->first, c.move_to->second});
      w_.Ub(n, 5).Sb(c.move_to->first, n).Sb(c.move_to->second, n);
    }
    if (c.fill0) w_.Ub(*c.fill0, fill_bits_);
    if (c.fill1) w_.Ub(*c.fill1, fill_bits_);
    if (c.line) w_.Ub(*c.line, line_bits_);
    if (c.new_styles) {
      w_.Raw(*c.new_styles).Ub(c.new_fill_bits, 4).Ub(c.new_line_bits, 4);
      fill_bits_ = c.new_fill_bits;
      line_bits_ = c.new_line_bits;
    }
    return *this;
  }
  ShapeRecordWriter& MoveTo(std::int32_t x, std::int32_t y) { return StyleChange({.move_to = std::pair{x, y}}); }
  // Vertical when only dy moves, horizontal when only dx does (or neither),
  // general otherwise.
  ShapeRecordWriter& Line(std::int32_t dx, std::int32_t dy) {
    const unsigned n = std::max(2u, SignedBits({dx, dy}));
    w_.Ub(1, 1).Ub(1, 1).Ub(n - 2, 4);
    if (dx != 0 && dy != 0) {
      w_.Flag(true).Sb(dx, n).Sb(dy, n);
    } else if (dx == 0 && dy != 0) {
      w_.Flag(false).Flag(true).Sb(dy, n);
    } else {
      w_.Flag(false).Flag(false).Sb(dx, n);
    }
    return *this;
  }
  ShapeRecordWriter& Curve(std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay) {
    const unsigned n = std::max(2u, SignedBits({cx, cy, ax, ay}));
    w_.Ub(1, 1).Ub(0, 1).Ub(n - 2, 4).Sb(cx, n).Sb(cy, n).Sb(ax, n).Sb(ay, n);
    return *this;
  }
  ShapeRecordWriter& End() {
    w_.Ub(0, 6);
    return *this;
  }

 private:
  BitWriter& w_;
  unsigned fill_bits_;
  unsigned line_bits_;
};

}  // namespace quarrimo::test
