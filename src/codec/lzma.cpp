// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/lzma.h"

#include <lzma.h>

#include <algorithm>
#include <array>

#include "codec/growing_output.h"
#include "platform/bytes.h"
#include "platform/cancellation.h"

namespace quarrimo {
namespace {

// liblzma's state, released however decoding ends.
class Decoder {
 public:
  Decoder() = default;
  ~Decoder() { lzma_end(&stream_); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  lzma_stream& get() { return stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

const char* Describe(lzma_ret rc) {
  switch (rc) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_MEMLIMIT_ERROR: return "the dictionary needs more memory than allowed";
    case LZMA_FORMAT_ERROR: return "not LZMA data";
    case LZMA_OPTIONS_ERROR: return "unsupported LZMA properties";
    case LZMA_DATA_ERROR: return "corrupt data";
    case LZMA_BUF_ERROR: return "unexpected end of compressed data";
    default: return "error";
  }
}

// Without a size the claim is only a claim: a buffer is reserved up to what
// such data usually yields (real movies compress 2-5:1) and grows from there.
std::size_t PlausibleSize(std::size_t compressed) { return ScaledSize(compressed, 32, std::size_t{1} << 20); }

}  // namespace

LzmaResult LzmaDecodeAppend(std::span<const std::uint8_t, 5> properties, std::span<const std::uint8_t> data,
                            std::size_t expected, std::uint64_t memory_limit, MovieBytes& out) {
  LzmaResult result;
  Decoder decoder;
  lzma_stream& s = decoder.get();
  if (const lzma_ret rc = lzma_alone_decoder(&s, memory_limit); rc != LZMA_OK) {
    result.status = LzmaResult::Status::Corrupt;
    result.message = Describe(rc);
    return result;
  }
  // The .lzma header liblzma reads: the properties, then the size we expect,
  // so that decoding ends there whether or not the data has an end marker.
  std::array<std::uint8_t, 13> header{};
  std::copy(properties.begin(), properties.end(), header.begin());
  StoreLe32(header.data() + 5, static_cast<std::uint32_t>(expected));
  StoreLe32(header.data() + 9, static_cast<std::uint32_t>(std::uint64_t{expected} >> 32));

  GrowingOutput<MovieBytes> grow(out, expected);
  grow.Reserve(std::min(expected, PlausibleSize(data.size())));

  s.next_in = header.data();
  s.avail_in = header.size();
  bool header_done = false;
  std::size_t in_pos = 0;
  lzma_ret rc = LZMA_OK;
  while (true) {
    if (s.avail_in == 0) {
      if (!header_done) header_done = true;
      const std::size_t take = std::min(data.size() - in_pos, kDecoderChunk);
      s.next_in = data.data() + in_pos;
      s.avail_in = take;
      in_pos += take;
    }
    CheckCancelled();
    // Some tens of milliseconds of decoding at most between two looks at a
    // cancellation (a megabyte of zeros takes liblzma 40 ms).
    const std::span<std::uint8_t> room = grow.Room(std::size_t{1} << 20);
    s.next_out = room.data();
    s.avail_out = room.size();
    // LZMA_FINISH once the input is all given: a stream that then stops short
    // says so (LZMA_BUF_ERROR) instead of waiting for more.
    const bool last_input = header_done && in_pos == data.size();
    rc = lzma_code(&s, last_input ? LZMA_FINISH : LZMA_RUN);
    grow.Keep(room.size() - s.avail_out);
    if (rc == LZMA_STREAM_END) break;
    if (rc != LZMA_OK) break;
    if (grow.full()) {
      rc = LZMA_STREAM_END;
      break;
    }
  }
  result.produced = grow.produced();
  if (rc == LZMA_STREAM_END && result.produced == expected) return result;
  result.status = rc == LZMA_BUF_ERROR || rc == LZMA_STREAM_END ? LzmaResult::Status::Truncated
                                                                : LzmaResult::Status::Corrupt;
  result.message = rc == LZMA_STREAM_END ? "the data ends before the movie" : Describe(rc);
  return result;
}

}  // namespace quarrimo
