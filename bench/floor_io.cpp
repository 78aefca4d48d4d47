// SPDX-License-Identifier: GPL-3.0-or-later
#include "floor_io.h"

#include "platform/bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <lzma.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quarrimo::bench {
namespace {

// These bytes are stored uncompressed in all three kinds of movie: the signature in the first
// three, FileLength as little-endian from offset 4.
constexpr std::size_t kHeader = 8;

std::runtime_error SystemError(const std::string& what, const std::filesystem::path& path) {
  return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// A ZWS body decoded with liblzma in one call into a buffer of FileLength
// bytes: the LZMA data behind its 5 properties, as a .lzma stream of known size.
RawBuffer LzmaFloor(const std::filesystem::path& path, const RawBuffer& file) {
  constexpr std::size_t kFields = 9;  // compressed length, properties
  if (file.size < kHeader + kFields) throw std::runtime_error(path.string() + ": too short for a ZWS movie");
  const std::uint32_t file_length = LoadLe32(file.data.get() + 4);
  RawBuffer movie;
  movie.data.reset(new std::uint8_t[file_length]);
  std::memcpy(movie.data.get(), file.data.get(), kHeader);
  // A .lzma header is 5 property bytes, found at offset 12 of the movie, then the decoded size as
  // 8 little-endian bytes: a body of 1000 gives E8 03 and six zeros.
  std::uint8_t header[13];
  std::memcpy(header, file.data.get() + 12, 5);
  const std::uint64_t body = file_length - kHeader;
  for (int i = 0; i < 8; ++i) header[5 + i] = static_cast<std::uint8_t>(body >> (8 * i));
  lzma_stream s = LZMA_STREAM_INIT;
  // UINT64_MAX lifts the decoder's memory limit, so a large dictionary is not refused.
  if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK) throw std::runtime_error("lzma_alone_decoder failed");
  s.next_in = header;
  s.avail_in = sizeof header;
  s.next_out = movie.data.get() + kHeader;
  s.avail_out = body;
  // The built header and the file's data lie in separate buffers, hence two calls: LZMA_RUN
  // announces that more input follows, LZMA_FINISH that the rest is all there is.
  lzma_ret rc = lzma_code(&s, LZMA_RUN);
  if (rc == LZMA_OK) {
    s.next_in = file.data.get() + kHeader + kFields;
    s.avail_in = file.size - kHeader - kFields;
    rc = lzma_code(&s, LZMA_FINISH);
  }
  movie.size = kHeader + (body - s.avail_out);
  // Comes before the check of rc, so the decoder's memory is released when that check throws too.
  lzma_end(&s);
  if (rc != LZMA_STREAM_END) throw std::runtime_error(path.string() + ": the body is not a complete LZMA stream");
  return movie;
}

}  // namespace

RawBuffer ReadFileRaw(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemError("cannot open", path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    throw SystemError("cannot stat", path);
  }
  RawBuffer buf;
  buf.size = static_cast<std::size_t>(st.st_size);
  buf.data.reset(new std::uint8_t[buf.size]);  // default-initialised: no zero fill
  std::size_t got = 0;
  // One read may return less than asked for, so the loop goes on behind what it has; a signal's
  // interruption just repeats the call.
  while (got < buf.size) {
    const ssize_t n = ::read(fd, buf.data.get() + got, buf.size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  buf.size = got;
  return buf;
}

RawBuffer LoadMovieFloor(const std::filesystem::path& path) {
  RawBuffer file = ReadFileRaw(path);
  // Guarantees that the signature and the length field can be read below without a further check.
  if (file.size < kHeader) throw std::runtime_error(path.string() + ": too short for a movie");
  if (std::memcmp(file.data.get(), "FWS", 3) == 0) return file;
  if (std::memcmp(file.data.get(), "ZWS", 3) == 0) return LzmaFloor(path, file);
  if (std::memcmp(file.data.get(), "CWS", 3) != 0) throw std::runtime_error(path.string() + ": not a movie");

  const std::uint32_t file_length = LoadLe32(file.data.get() + 4);
  // Without this, file_length - kHeader would wrap round to a huge output size.
  if (file_length < kHeader) throw std::runtime_error(path.string() + ": FileLength below 8");
  RawBuffer movie;
  movie.data.reset(new std::uint8_t[file_length]);
  // Copied as it is, so the result still carries the CWS signature although its body is inflated.
  std::memcpy(movie.data.get(), file.data.get(), kHeader);

  // One pass of the same whole-buffer inflater Quarrimo uses for a complete stream.
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) throw std::runtime_error("libdeflate_alloc_decompressor failed");
  std::size_t got = 0;
  // Passing &got lets a body shorter than announced succeed: with FileLength 1000 and 900 bytes
  // inflated, size becomes 908. A body that needs more than 992 fails for lack of space.
  const libdeflate_result r = libdeflate_zlib_decompress(d, file.data.get() + kHeader, file.size - kHeader,
                                                         movie.data.get() + kHeader, file_length - kHeader, &got);
  libdeflate_free_decompressor(d);
  if (r != LIBDEFLATE_SUCCESS) throw std::runtime_error(path.string() + ": the body is not a complete zlib stream");
  movie.size = kHeader + got;
  return movie;
}

}  // namespace quarrimo::bench
