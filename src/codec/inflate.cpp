#include "codec/inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "platform/memory.h"

namespace quarrimo {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 30;  // zlib counts in 32-bit units

// zlib's decompression state, released however the inflation ends.
class ZlibInflater {
 public:
  ZlibInflater() {
    if (inflateInit(&zs_) != Z_OK) throw std::bad_alloc();
  }
  ~ZlibInflater() { inflateEnd(&zs_); }
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;
  z_stream& get() { return zs_; }

 private:
  z_stream zs_{};
};

// One pass of libdeflate over a whole stream. True only when the stream is
// complete, its checksum right and its output fits `out`; then it has given
// exactly the bytes zlib gives.
bool FastInflate(libdeflate_decompressor* d, std::span<const std::uint8_t> input, std::span<std::uint8_t> out,
                 std::size_t& produced) {
  if (d == nullptr || out.empty() || input.size() < 2) return false;
  // A stream that wants a preset dictionary is zlib's to refuse, in its words.
  constexpr std::uint8_t kPresetDictionary = 0x20;
  if ((input[1] & kPresetDictionary) != 0) return false;
  std::size_t got = 0;
  const libdeflate_result r =
      libdeflate_zlib_decompress(d, input.data(), input.size(), out.data(), out.size(), &got);
  if (r != LIBDEFLATE_SUCCESS) return false;
  produced = got;
  return true;
}

// Above this the whole-buffer pass is not tried by InflateAppend: its output
// buffer is filled up front, and a claimed size far beyond what such data
// usually yields is likelier a lie than a picture of one flat colour. zlib
// then grows the buffer with what the data really yields.
std::size_t PlausibleInflatedSize(std::size_t compressed) {
  constexpr std::size_t kRatio = 16;
  constexpr std::size_t kSlack = std::size_t{1} << 20;
  return compressed > (std::numeric_limits<std::size_t>::max() - kSlack) / kRatio
             ? std::numeric_limits<std::size_t>::max()
             : compressed * kRatio + kSlack;
}

// One call of zlib's inflate: up to kChunk more input, up to `room` bytes of
// output at `out`. Adds what it wrote to `written`. Returns how the stream
// finished once it has ended or cannot go on, nothing while it can.
std::optional<InflateResult::Status> ZlibStep(z_stream& zs, std::span<const std::uint8_t> input,
                                              std::size_t& in_pos, std::uint8_t* out, std::size_t room,
                                              std::size_t& written, std::string& message) {
  const std::size_t in_avail = std::min(input.size() - in_pos, kChunk);
  const auto offered = static_cast<uInt>(std::min(room, kChunk));
  zs.next_in = const_cast<Bytef*>(input.data() + in_pos);
  zs.avail_in = static_cast<uInt>(in_avail);
  zs.next_out = out;
  zs.avail_out = offered;
  const int rc = inflate(&zs, Z_NO_FLUSH);
  in_pos += in_avail - zs.avail_in;
  written += offered - zs.avail_out;
  if (rc == Z_STREAM_END) return InflateResult::Status::StreamEnd;
  if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_out != 0 && in_pos >= input.size())) {
    // No progress possible: the input is used up in the middle of the stream.
    if (in_pos < input.size()) return std::nullopt;
    message = "unexpected end of compressed data";
    return InflateResult::Status::Truncated;
  }
  if (rc != Z_OK) {
    message = zs.msg ? zs.msg : (rc == Z_MEM_ERROR ? "out of memory" : "error");
    return InflateResult::Status::Corrupt;
  }
  return std::nullopt;
}

}  // namespace

std::size_t MaxInflatedSize(std::size_t compressed) {
  constexpr std::size_t kRatio = 1032;
  constexpr std::size_t kSlack = 1024;
  if (compressed > (std::numeric_limits<std::size_t>::max() - kSlack) / kRatio)
    return std::numeric_limits<std::size_t>::max();
  return compressed * kRatio + kSlack;
}

template <class Buffer>
InflateResult Inflater::AppendTo(std::span<const std::uint8_t> input, std::size_t max_output, Buffer& out) {
  InflateResult result;
  const std::size_t start = out.size();
  const std::size_t limit = std::min(max_output, MaxInflatedSize(input.size()));
  if (limit > 0 && limit <= PlausibleInflatedSize(input.size())) {
    bool reserved = true;
    try {
      out.reserve(start + limit);
    } catch (const std::bad_alloc&) {
      reserved = false;
    }
    if (reserved) {
      AdviseHugePages(out.data() + start, out.capacity() - start);
      out.resize(start + limit);
      std::size_t produced = 0;
      if (FastInflate(fast_.get(), input, std::span(out).subspan(start), produced)) {
        out.resize(start + produced);
        out.shrink_to_fit();
        result.produced = produced;
        return result;
      }
      out.resize(start);
    }
  }

  // One allocation when the claimed size is honest; the claim is bounded by
  // what the input can produce, so a lie costs at most address space.
  try {
    out.reserve(start + limit);
  } catch (const std::bad_alloc&) {
    out.reserve(start + std::min<std::size_t>(limit, input.size() * 4 + 4096));
  }
  AdviseHugePages(out.data() + start, out.capacity() - start);

  ZlibInflater zlib;
  std::size_t in_pos = 0;
  while (true) {
    const std::size_t produced = out.size() - start;
    if (produced >= limit) {
      result.status = produced >= max_output ? InflateResult::Status::OutputFull
                                             : InflateResult::Status::Corrupt;
      if (result.status == InflateResult::Status::Corrupt) result.message = "output exceeds the deflate bound";
      break;
    }
    // Grow geometrically within the bound.
    std::size_t want = std::min(limit - produced, std::max<std::size_t>(produced, std::size_t{1} << 16));
    want = std::min(want, kChunk);
    const std::size_t old_size = out.size();
    out.resize(old_size + want);
    std::size_t written = 0;
    const auto finished = ZlibStep(zlib.get(), input, in_pos, out.data() + old_size, want, written, result.message);
    out.resize(old_size + written);
    if (finished) {
      result.status = *finished;
      break;
    }
  }
  result.produced = out.size() - start;
  out.shrink_to_fit();
  return result;
}

InflateResult Inflater::Append(std::span<const std::uint8_t> input, std::size_t max_output,
                               std::vector<std::uint8_t>& out) {
  return AppendTo(input, max_output, out);
}

InflateResult Inflater::Append(std::span<const std::uint8_t> input, std::size_t max_output, MovieBytes& out) {
  return AppendTo(input, max_output, out);
}

InflateResult InflateAppend(std::span<const std::uint8_t> input, std::size_t max_output,
                            std::vector<std::uint8_t>& out) {
  return Inflater().Append(input, max_output, out);
}

InflateResult InflateAppend(std::span<const std::uint8_t> input, std::size_t max_output, MovieBytes& out) {
  return Inflater().Append(input, max_output, out);
}

InflateResult InflateInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) {
  return Inflater().Into(input, out);
}

void Inflater::FreeDecompressor::operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }

Inflater::Inflater() : fast_(libdeflate_alloc_decompressor()) {}
Inflater::~Inflater() = default;

InflateResult Inflater::Into(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) {
  InflateResult result;
  if (FastInflate(fast_.get(), input, out, result.produced)) return result;
  return ZlibInflateInto(input, out);
}

InflateResult ZlibInflateInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) {
  InflateResult result;
  ZlibInflater zlib;
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  while (true) {
    if (out_pos >= out.size()) {
      result.status = InflateResult::Status::OutputFull;
      break;
    }
    const auto finished =
        ZlibStep(zlib.get(), input, in_pos, out.data() + out_pos, out.size() - out_pos, out_pos, result.message);
    if (finished) {
      result.status = *finished;
      break;
    }
  }
  result.produced = out_pos;
  return result;
}

}  // namespace quarrimo
