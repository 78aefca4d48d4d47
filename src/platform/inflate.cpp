#include "platform/inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quarrimo {

void AdviseHugePages(std::uint8_t* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Below a few huge pages the advice buys nothing and splits mappings.
  constexpr std::size_t kWorthIt = std::size_t{8} << 20;
  if (data == nullptr || size < kWorthIt) return;
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (from + page - 1) & ~(page - 1);
  const std::uintptr_t end = (from + size) & ~(page - 1);
  // madvise wants whole pages; a failure leaves ordinary pages, which is fine.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 30;  // zlib counts in 32-bit units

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

namespace {

template <class Buffer>
InflateResult AppendInflated(std::span<const std::uint8_t> input, std::size_t max_output, Buffer& out) {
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
      libdeflate_decompressor* d = libdeflate_alloc_decompressor();
      const bool whole = FastInflate(d, input, std::span(out).subspan(start), produced);
      if (d != nullptr) libdeflate_free_decompressor(d);
      if (whole) {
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

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();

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
    const auto finished = ZlibStep(zs, input, in_pos, out.data() + old_size, want, written, result.message);
    out.resize(old_size + written);
    if (finished) {
      result.status = *finished;
      break;
    }
  }
  inflateEnd(&zs);
  result.produced = out.size() - start;
  out.shrink_to_fit();
  return result;
}

}  // namespace

InflateResult InflateAppend(std::span<const std::uint8_t> input, std::size_t max_output,
                            std::vector<std::uint8_t>& out) {
  return AppendInflated(input, max_output, out);
}

InflateResult InflateAppend(std::span<const std::uint8_t> input, std::size_t max_output, MovieBytes& out) {
  return AppendInflated(input, max_output, out);
}

}  // namespace quarrimo

namespace quarrimo {

InflateResult InflateInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) {
  Inflater inflater;
  return inflater.Into(input, out);
}

Inflater::Inflater() : fast_(libdeflate_alloc_decompressor()) {}
Inflater::~Inflater() {
  if (fast_ != nullptr) libdeflate_free_decompressor(fast_);
}

InflateResult Inflater::Into(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) {
  InflateResult result;
  if (FastInflate(fast_, input, out, result.produced)) return result;
  return ZlibInflateInto(input, out);
}

InflateResult ZlibInflateInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) {
  InflateResult result;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  while (true) {
    if (out_pos >= out.size()) {
      result.status = InflateResult::Status::OutputFull;
      break;
    }
    const auto finished =
        ZlibStep(zs, input, in_pos, out.data() + out_pos, out.size() - out_pos, out_pos, result.message);
    if (finished) {
      result.status = *finished;
      break;
    }
  }
  inflateEnd(&zs);
  result.produced = out_pos;
  return result;
}

}  // namespace quarrimo
