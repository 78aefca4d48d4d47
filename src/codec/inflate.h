// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Deflate inflation in each of its wrappings: zlib (RFC 1950; compressed
// movies and lossless bitmaps), gzip (RFC 1952) and raw (RFC 1951), the last
// two as HTTP's "gzip" and "deflate" codings send them. The output grows with
// what the data actually yields, never on the strength of a length that a
// file merely claims: deflate expands at most about 1032:1, so a buffer is
// never reserved beyond that bound.
//
// A complete, sound stream is decoded in one pass by libdeflate, which is
// markedly faster than zlib. Anything else (a stream cut short, damaged,
// longer than the room given, or wanting a preset dictionary) is decoded by
// zlib from the start, because only zlib's incremental decoder says how far
// good data went and yields those bytes; the results are the same bytes and
// the same status either way, but for one kind of stream: one that zlib
// rejects at a code that libdeflate reads (a code zlib calls invalid that
// the data never reaches, say). Into, Discard and Each all take such a
// stream whole, as libdeflate reads it, beginning with what zlib gave; an
// Append too large for the whole-buffer pass keeps zlib's refusal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/movie_bytes.h"

struct libdeflate_decompressor;

namespace quarrimo {

// How the deflate data is wrapped: its header and checksum.
enum class DeflateFraming {
  kZlib,  // 2-byte header, Adler-32 of the output
  kGzip,  // gzip member header, CRC-32 and length of the output
  kRaw,   // none: the stream ends with its last block
};

struct InflateResult {
  enum class Status {
    StreamEnd,   // the stream ended (possibly before max_output bytes)
    OutputFull,  // max_output bytes were produced before the stream ended
    Truncated,   // the input ran out in the middle of the stream
    Corrupt,     // zlib rejected the data; `message` holds its text
  };
  Status status = Status::StreamEnd;
  std::size_t produced = 0;  // bytes appended to the output
  std::string message;       // zlib's own text for Corrupt and Truncated

  bool damaged() const { return status == Status::Truncated || status == Status::Corrupt; }
};

// The most a deflate stream of `compressed` bytes can expand to.
std::size_t MaxInflatedSize(std::size_t compressed);

// Appends at most `max_output` inflated bytes of the stream `input` to
// `out`. Bytes produced before an error stay in `out`.
InflateResult InflateAppend(std::span<const std::uint8_t> input, std::size_t max_output,
                            std::vector<std::uint8_t>& out, DeflateFraming framing = DeflateFraming::kZlib);
// The same into a buffer that is not zero-filled as it grows.
InflateResult InflateAppend(std::span<const std::uint8_t> input, std::size_t max_output, MovieBytes& out,
                            DeflateFraming framing = DeflateFraming::kZlib);

// Inflates the stream `input` into `out`, at most out.size() bytes
// (OutputFull when the stream holds more). What `out` holds beyond the
// `produced` bytes afterwards may be anything.
InflateResult InflateInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> out,
                          DeflateFraming framing = DeflateFraming::kZlib);

// InflateInto and InflateAppend for many streams: keeps the fast decoder's
// state between them, which costs more to set up than a small bitmap takes
// to inflate.
class Inflater {
 public:
  Inflater();
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  InflateResult Into(std::span<const std::uint8_t> input, std::span<std::uint8_t> out,
                     DeflateFraming framing = DeflateFraming::kZlib);
  InflateResult Append(std::span<const std::uint8_t> input, std::size_t max_output, std::vector<std::uint8_t>& out,
                       DeflateFraming framing = DeflateFraming::kZlib);
  InflateResult Append(std::span<const std::uint8_t> input, std::size_t max_output, MovieBytes& out,
                       DeflateFraming framing = DeflateFraming::kZlib);
  // What Into a buffer of `max_output` bytes would report, keeping none of
  // the bytes: the same judge of every stream, for a caller that only needs
  // to know whether the data is sound. zlib reads it through a small buffer
  // used over and over; only a stream zlib rejects is tried with the fast
  // decoder too (into a buffer of `max_output` bytes), since Into takes what
  // that decoder takes whole.
  InflateResult Discard(std::span<const std::uint8_t> input, std::size_t max_output,
                        DeflateFraming framing = DeflateFraming::kZlib);
  // The same, handing each part of the output to `take` as it comes, with
  // its offset in the whole: for a caller that puts the bytes in place of
  // its own rather than hold them all. A stream the fast decoder takes
  // after zlib rejected it is handed on again, whole, from offset 0.
  using Take = std::function<void(std::size_t offset, std::span<const std::uint8_t> bytes)>;
  InflateResult Each(std::span<const std::uint8_t> input, std::size_t max_output, const Take& take,
                     DeflateFraming framing = DeflateFraming::kZlib);

 private:
  InflateResult Each(std::span<const std::uint8_t> input, std::size_t max_output, const Take* take,
                     DeflateFraming framing);
  template <class Buffer>
  InflateResult AppendTo(std::span<const std::uint8_t> input, std::size_t max_output, DeflateFraming framing,
                         Buffer& out);

  struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const;
  };
  // Null when it could not be made: zlib then does it all.
  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> fast_;
};

// Inflater().Discard.
InflateResult InflateDiscard(std::span<const std::uint8_t> input, std::size_t max_output,
                             DeflateFraming framing = DeflateFraming::kZlib);

// The same with zlib alone: the reference that the fast path must match.
InflateResult ZlibInflateInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> out,
                              DeflateFraming framing = DeflateFraming::kZlib);

}  // namespace quarrimo
