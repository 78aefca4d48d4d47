// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LZMA decompression (liblzma) of the raw LZMA1 data that ZWS movies store:
// 5 property bytes, then the coded data without a size field and usually
// without an end marker. As with inflate, the output grows with what the
// data really yields and never passes the size the caller expects.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/movie_bytes.h"

namespace quarrimo {

struct LzmaResult {
  enum class Status {
    Complete,   // `expected` bytes were produced
    Truncated,  // the data ran out first
    Corrupt,    // liblzma rejected the data, or it would need more memory than allowed
  };
  Status status = Status::Complete;
  std::size_t produced = 0;
  std::string message;  // what went wrong, in liblzma's terms

  bool damaged() const { return status != Status::Complete; }
};

// Appends to `out` the `expected` bytes that `data` (LZMA1 coded, without
// properties) decodes to with the 5 property bytes `properties`. Bytes
// produced before damage stay in `out`. The decoder may take at most
// `memory_limit` bytes (its dictionary, mostly).
LzmaResult LzmaDecodeAppend(std::span<const std::uint8_t, 5> properties, std::span<const std::uint8_t> data,
                            std::size_t expected, std::uint64_t memory_limit, MovieBytes& out);

}  // namespace quarrimo
