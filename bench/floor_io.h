// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The physical floor of opening a movie: read the file in one block into
// memory that nobody touched before, and inflate a CWS body with zlib in one
// pass into a buffer of FileLength bytes. Nothing else: no checks beyond what
// keeps these two steps inside their buffers, no copies, no zero-filling.
// The benchmarks hold the extractor against this.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace quarrimo::bench {

struct RawBuffer {
  std::unique_ptr<std::uint8_t[]> data;  // not initialised beyond `size`
  std::size_t size = 0;
};

// Opens, asks the size, reads in one block. Throws std::runtime_error.
RawBuffer ReadFileRaw(const std::filesystem::path& path);

// The uncompressed movie: the file itself for FWS; for CWS (and ZWS) the 8
// header bytes followed by the inflated (LZMA-decoded) body (at most FileLength bytes in all; the
// compressed buffer is released before returning). Throws on anything else.
RawBuffer LoadMovieFloor(const std::filesystem::path& path);

}  // namespace quarrimo::bench
