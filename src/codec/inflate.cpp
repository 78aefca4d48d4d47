// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "codec/growing_output.h"
#include "platform/processor_time.h"

namespace quarrimo {

namespace {

// zlib's window bits for each wrapping: 16 more asks for gzip, negative for none.
int WindowBits(DeflateFraming framing) {
  constexpr int kWindow = 15;
  switch (framing) {
    case DeflateFraming::kGzip: return kWindow + 16;
    case DeflateFraming::kRaw: return -kWindow;
    case DeflateFraming::kZlib: break;
  }
  return kWindow;
}

// zlib's decompression state, released however the inflation ends.
class ZlibInflater {
 public:
  explicit ZlibInflater(DeflateFraming framing) {
    if (inflateInit2(&zs_, WindowBits(framing)) != Z_OK) throw std::bad_alloc();
  }
  ~ZlibInflater() { inflateEnd(&zs_); }
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;
  z_stream& get() { return zs_; }

 private:
  z_stream zs_{};
};

// Headers that zlib checks further than libdeflate: a zlib stream that wants
// a preset dictionary (zlib's to refuse, in its words) and a gzip header with
// a checksum of its own (which libdeflate passes over unchecked).
bool ZlibAlone(std::span<const std::uint8_t> input, DeflateFraming framing) {
  constexpr std::uint8_t kPresetDictionary = 0x20;  // FLG.FDICT
  constexpr std::uint8_t kHeaderCrc = 0x02;         // FLG.FHCRC
  constexpr std::size_t kGzipFlags = 3;
  switch (framing) {
    case DeflateFraming::kZlib: return (input[1] & kPresetDictionary) != 0;
    case DeflateFraming::kGzip: return input.size() > kGzipFlags && (input[kGzipFlags] & kHeaderCrc) != 0;
    case DeflateFraming::kRaw: break;
  }
  return false;
}

// One pass of libdeflate over a whole stream. True only when the stream is
// complete, its checksums right and its output fits `out`; then it has given
// exactly the bytes zlib gives.
bool FastInflate(libdeflate_decompressor* d, std::span<const std::uint8_t> input, DeflateFraming framing,
                 std::span<std::uint8_t> out, std::size_t& produced) {
  if (d == nullptr || out.empty() || input.size() < 2 || ZlibAlone(input, framing)) return false;
  const auto decompress = framing == DeflateFraming::kGzip  ? libdeflate_gzip_decompress
                          : framing == DeflateFraming::kRaw ? libdeflate_deflate_decompress
                                                            : libdeflate_zlib_decompress;
  std::size_t got = 0;
  if (decompress(d, input.data(), input.size(), out.data(), out.size(), &got) != LIBDEFLATE_SUCCESS) return false;
  produced = got;
  return true;
}

// Above this the whole-buffer pass is not tried by InflateAppend: its output
// buffer is filled up front, and a claimed size far beyond what such data
// usually yields is likelier a lie than a picture of one flat colour. zlib
// then grows the buffer with what the data really yields.
std::size_t PlausibleInflatedSize(std::size_t compressed) { return ScaledSize(compressed, 16, std::size_t{1} << 20); }

// The most output between two looks at the processor time the work may take
// (platform/processor_time.h): a few milliseconds of inflating.
constexpr std::size_t kCheckedOutput = std::size_t{16} << 20;

// One call of zlib's inflate: up to kDecoderChunk more input, up to `room`
// bytes of output at `out`. Adds what it wrote to `written`. Returns how the
// stream finished once it has ended or cannot go on, nothing while it can.
std::optional<InflateResult::Status> ZlibStep(z_stream& zs, std::span<const std::uint8_t> input,
                                              std::size_t& in_pos, std::uint8_t* out, std::size_t room,
                                              std::size_t& written, std::string& message) {
  const std::size_t in_avail = std::min(input.size() - in_pos, kDecoderChunk);
  const auto offered = static_cast<uInt>(std::min(room, kDecoderChunk));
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

// zlib alone over the stream, through a small buffer used over and over,
// each part of the output handed to `take` (when given) with its offset.
InflateResult ZlibEach(std::span<const std::uint8_t> input, std::size_t max_output, DeflateFraming framing,
                       const Inflater::Take* take) {
  InflateResult result;
  ZlibInflater zlib(framing);
  constexpr std::size_t kScratch = std::size_t{256} << 10;
  std::vector<std::uint8_t> scratch(std::min(max_output, kScratch));
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  while (true) {
    if (out_pos >= max_output) {
      result.status = InflateResult::Status::OutputFull;
      break;
    }
    CheckProcessorTime();
    std::size_t written = 0;
    const auto finished = ZlibStep(zlib.get(), input, in_pos, scratch.data(),
                                   std::min(scratch.size(), max_output - out_pos), written, result.message);
    if (take != nullptr && written > 0) (*take)(out_pos, std::span<const std::uint8_t>(scratch.data(), written));
    out_pos += written;
    if (finished) {
      result.status = *finished;
      break;
    }
  }
  result.produced = out_pos;
  return result;
}

}  // namespace

std::size_t MaxInflatedSize(std::size_t compressed) { return ScaledSize(compressed, 1032, 1024); }

template <class Buffer>
InflateResult Inflater::AppendTo(std::span<const std::uint8_t> input, std::size_t max_output, DeflateFraming framing,
                                 Buffer& out) {
  InflateResult result;
  const std::size_t limit = std::min(max_output, MaxInflatedSize(input.size()));
  GrowingOutput<Buffer> grow(out, limit);
  if (limit > 0 && limit <= PlausibleInflatedSize(input.size())) {
    bool reserved = true;
    try {
      grow.Reserve(limit);
    } catch (const std::bad_alloc&) {
      reserved = false;
    }
    if (reserved) {
      std::size_t produced = 0;
      const bool done = FastInflate(fast_.get(), input, framing, grow.AllRoom(), produced);
      grow.Keep(done ? produced : 0);
      if (done) {
        out.shrink_to_fit();
        result.produced = produced;
        return result;
      }
    }
  }

  // One allocation when the claimed size is honest; the claim is bounded by
  // what the input can produce, so a lie costs at most address space.
  try {
    grow.Reserve(limit);
  } catch (const std::bad_alloc&) {
    grow.Reserve(std::min<std::size_t>(limit, input.size() * 4 + 4096));
  }

  ZlibInflater zlib(framing);
  std::size_t in_pos = 0;
  while (true) {
    if (grow.full()) {
      result.status = grow.produced() >= max_output ? InflateResult::Status::OutputFull
                                                    : InflateResult::Status::Corrupt;
      if (result.status == InflateResult::Status::Corrupt) result.message = "output exceeds the deflate bound";
      break;
    }
    CheckProcessorTime();
    const std::span<std::uint8_t> room = grow.Room(kCheckedOutput);
    std::size_t written = 0;
    const auto finished = ZlibStep(zlib.get(), input, in_pos, room.data(), room.size(), written, result.message);
    grow.Keep(written);
    if (finished) {
      result.status = *finished;
      break;
    }
  }
  result.produced = grow.produced();
  out.shrink_to_fit();
  return result;
}

InflateResult Inflater::Append(std::span<const std::uint8_t> input, std::size_t max_output,
                               std::vector<std::uint8_t>& out, DeflateFraming framing) {
  return AppendTo(input, max_output, framing, out);
}

InflateResult Inflater::Append(std::span<const std::uint8_t> input, std::size_t max_output, MovieBytes& out,
                               DeflateFraming framing) {
  return AppendTo(input, max_output, framing, out);
}

InflateResult InflateAppend(std::span<const std::uint8_t> input, std::size_t max_output,
                            std::vector<std::uint8_t>& out, DeflateFraming framing) {
  return Inflater().Append(input, max_output, out, framing);
}

InflateResult InflateAppend(std::span<const std::uint8_t> input, std::size_t max_output, MovieBytes& out,
                            DeflateFraming framing) {
  return Inflater().Append(input, max_output, out, framing);
}

InflateResult InflateInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> out, DeflateFraming framing) {
  return Inflater().Into(input, out, framing);
}

void Inflater::FreeDecompressor::operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }

Inflater::Inflater() : fast_(libdeflate_alloc_decompressor()) {}
Inflater::~Inflater() = default;

InflateResult Inflater::Into(std::span<const std::uint8_t> input, std::span<std::uint8_t> out,
                             DeflateFraming framing) {
  InflateResult result;
  if (FastInflate(fast_.get(), input, framing, out, result.produced)) return result;
  return ZlibInflateInto(input, out, framing);
}

InflateResult InflateDiscard(std::span<const std::uint8_t> input, std::size_t max_output, DeflateFraming framing) {
  return Inflater().Discard(input, max_output, framing);
}

InflateResult Inflater::Discard(std::span<const std::uint8_t> input, std::size_t max_output,
                                DeflateFraming framing) {
  return Each(input, max_output, nullptr, framing);
}

InflateResult Inflater::Each(std::span<const std::uint8_t> input, std::size_t max_output, const Take& take,
                             DeflateFraming framing) {
  return Each(input, max_output, &take, framing);
}

InflateResult Inflater::Each(std::span<const std::uint8_t> input, std::size_t max_output, const Take* take,
                             DeflateFraming framing) {
  InflateResult result = ZlibEach(input, max_output, framing, take);
  if (result.status != InflateResult::Status::Corrupt || fast_ == nullptr || max_output == 0) return result;
  // libdeflate takes some streams that zlib rejects (a code zlib calls
  // invalid that the data never reaches, say), and Into keeps what it takes.
  MovieBytes scratch;
  try {
    scratch.resize(max_output);
  } catch (const std::bad_alloc&) {
    return result;
  }
  std::size_t produced = 0;
  if (!FastInflate(fast_.get(), input, framing, scratch, produced)) return result;
  if (take != nullptr) (*take)(0, std::span<const std::uint8_t>(scratch.data(), produced));
  InflateResult taken;
  taken.produced = produced;
  return taken;
}

InflateResult ZlibInflateInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> out,
                              DeflateFraming framing) {
  InflateResult result;
  ZlibInflater zlib(framing);
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  while (true) {
    if (out_pos >= out.size()) {
      result.status = InflateResult::Status::OutputFull;
      break;
    }
    CheckProcessorTime();
    const auto finished = ZlibStep(zlib.get(), input, in_pos, out.data() + out_pos,
                                   std::min(out.size() - out_pos, kCheckedOutput), out_pos, result.message);
    if (finished) {
      result.status = *finished;
      break;
    }
  }
  result.produced = out_pos;
  return result;
}

}  // namespace quarrimo
