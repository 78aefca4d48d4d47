// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one SWF writer of tests, fuzz seeds, the sample tool and the benchmark
// generator: the pieces of a movie's bytes, and a small builder so that a
// test reads like the movie:
//   SwfBuilder().Tag(21, Concat(U16(3), jpeg)).End().Cws()
// The generator streams huge movies itself, from the same pieces.

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrimo::test {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes U8(std::uint8_t v) { return {v}; }
inline Bytes U16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
inline Bytes U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes Repeat(std::uint8_t v, std::size_t n) { return Bytes(n, v); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes ZlibCompress(const Bytes& data, int level = 6) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

// The .lzma ("LZMA alone") form of `data`, as liblzma's encoder writes it:
// 5 property bytes, an 8-byte size (unknown: all ones), the coded data and an
// end marker.
inline Bytes LzmaAlone(const Bytes& data) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6) != 0) throw std::runtime_error("lzma_lzma_preset failed");
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_alone_encoder(&s, &options) != LZMA_OK) throw std::runtime_error("lzma_alone_encoder failed");
  Bytes out(data.size() + data.size() / 2 + 1024);
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  const lzma_ret rc = lzma_code(&s, LZMA_FINISH);
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma_code failed");
  return out;
}

// A tag header in the short form (lengths below 63) or the long form.
inline Bytes TagHeader(std::uint16_t code, std::size_t length, bool long_form = false) {
  if (!long_form && length < 63) return U16(static_cast<std::uint16_t>((code << 6) | length));
  return Concat({U16(static_cast<std::uint16_t>((code << 6) | 63)), U32(static_cast<std::uint32_t>(length))});
}

// A whole tag, header and body.
inline Bytes TagBytes(std::uint16_t code, const Bytes& body, bool long_form = false) {
  return Concat({TagHeader(code, body.size(), long_form), body});
}

// The 8 bytes that both storage forms keep uncompressed.
inline Bytes MovieHeader(const char* signature, std::uint8_t version, std::uint32_t file_length) {
  return Concat({Text(signature), U8(version), U32(file_length)});
}

// A RECT record: Nbits, then the four coordinates in twips, packed most
// significant bit first.
inline Bytes Rect(std::uint8_t nbits, std::int32_t x_min = 0, std::int32_t x_max = 0, std::int32_t y_min = 0,
                  std::int32_t y_max = 0) {
  Bytes rect;
  int used = 8;  // bits used in the last byte
  auto put = [&](std::uint32_t value, int bits) {
    for (int b = bits - 1; b >= 0; --b) {
      if (used == 8) {
        rect.push_back(0);
        used = 0;
      }
      if ((value >> b) & 1u) rect.back() = static_cast<std::uint8_t>(rect.back() | (0x80 >> used));
      ++used;
    }
  };
  put(nbits, 5);
  for (std::int32_t v : {x_min, x_max, y_min, y_max}) put(static_cast<std::uint32_t>(v), nbits);
  return rect;
}

// What follows the 8-byte header: the frame-size RECT, the frame rate (8.8
// fixed point) and the frame count.
inline Bytes FrameHeader(const Bytes& rect, std::uint16_t frame_rate_8_8, std::uint16_t frame_count) {
  return Concat({rect, U16(frame_rate_8_8), U16(frame_count)});
}

class SwfBuilder {
 public:
  SwfBuilder& Version(std::uint8_t v) { version_ = v; return *this; }
  // The RECT's first byte (Nbits in its top 5 bits); the rest of the RECT is zero.
  SwfBuilder& RectNbits(std::uint8_t nbits) { nbits_ = nbits; return *this; }
  SwfBuilder& FileLength(std::uint32_t length) { file_length_ = length; return *this; }
  // The frame size, in twips, its fields `nbits` wide; the frame rate (8.8
  // fixed point) and the frame count.
  SwfBuilder& Stage(std::uint8_t nbits, std::int32_t x_min, std::int32_t x_max, std::int32_t y_min, std::int32_t y_max) {
    nbits_ = nbits;
    rect_ = Rect(nbits, x_min, x_max, y_min, y_max);
    return *this;
  }
  SwfBuilder& FrameRate(std::uint16_t rate_8_8) { frame_rate_ = rate_8_8; return *this; }
  SwfBuilder& Frames(std::uint16_t count) { frames_ = count; return *this; }

  SwfBuilder& Tag(std::uint16_t code, const Bytes& body) { return Raw(Concat({TagHeader(code, body.size()), body})); }
  SwfBuilder& LongTag(std::uint16_t code, const Bytes& body) {
    return Raw(Concat({TagHeader(code, body.size(), true), body}));
  }
  SwfBuilder& End() { return Raw(U16(0)); }
  SwfBuilder& Raw(const Bytes& bytes) {
    tags_.insert(tags_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  // Everything after the 8-byte header: RECT, frame rate, frame count, tags.
  Bytes Body() const { return Concat({FrameHeader(rect_.value_or(Rect(nbits_)), frame_rate_, frames_), tags_}); }
  Bytes Fws() const { return Assemble("FWS", Body()); }
  Bytes Cws() const { return Assemble("CWS", ZlibCompress(Body())); }
  // The LZMA form: the compressed length, the 5 LZMA properties, then the
  // coded data (here with the end marker that liblzma writes).
  Bytes Zws() const {
    const Bytes alone = LzmaAlone(Body());
    const Bytes data(alone.begin() + 13, alone.end());
    return Assemble("ZWS", Concat({U32(static_cast<std::uint32_t>(data.size())), Bytes(alone.begin(), alone.begin() + 5),
                                   data}));
  }

 private:
  Bytes Assemble(const char* signature, const Bytes& rest) const {
    const auto length = file_length_.value_or(static_cast<std::uint32_t>(8 + Body().size()));
    return Concat({MovieHeader(signature, version_, length), rest});
  }

  std::uint8_t version_ = 10;
  std::uint8_t nbits_ = 15;
  std::optional<Bytes> rect_;
  std::uint16_t frame_rate_ = 0x0C00;
  std::uint16_t frames_ = 1;
  std::optional<std::uint32_t> file_length_;
  Bytes tags_;
};

// The zlib stream of `n` zero bytes, made without holding them.
inline Bytes ZlibZeros(std::size_t n) {
  z_stream zs{};
  deflateInit(&zs, 9);
  const Bytes chunk(1 << 20, 0);
  Bytes out(1 << 16);
  Bytes stream;
  for (std::size_t left = n;;) {
    const std::size_t take = std::min(left, chunk.size());
    left -= take;
    zs.next_in = const_cast<Bytef*>(chunk.data());
    zs.avail_in = static_cast<uInt>(take);
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      stream.insert(stream.end(), out.data(), out.data() + (out.size() - zs.avail_out));
    } while (zs.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&zs);
  return stream;
}

// A fan-out of embedded movies: a compressed movie whose binary data (ids 1 to
// `per_movie`) holds that many movies, each holding as many, `levels` deep;
// the innermost are empty. Each level is the same movie repeated, so zlib
// keeps the file tiny (about a kilobyte for 8 × 8 levels) while opening all
// of it means per_movie^levels walks.
inline Bytes FanOutMovie(int levels, int per_movie) {
  Bytes movie = SwfBuilder().End().Cws();
  for (int level = 0; level < levels; ++level) {
    SwfBuilder outer;
    for (int id = 1; id <= per_movie; ++id)
      outer.LongTag(87, Concat({U16(static_cast<std::uint16_t>(id)), U32(0), movie}));
    movie = outer.End().Cws();
  }
  return movie;
}

// A compressed movie whose body of `body_bytes` zeros (a RECT of no bits and
// End tags) inflates from a zlib stream about a thousandth of its size, made
// without ever holding the body.
inline Bytes ZeroBodyCws(std::uint32_t body_bytes) {
  return Concat({MovieHeader("CWS", 10, body_bytes + 8), ZlibZeros(body_bytes)});
}

}  // namespace quarrimo::test
