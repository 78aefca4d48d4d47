// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-floor: the least work any program must do to list or extract a
// movie's items, as the whole-process benchmark's yardstick.
//
//   quarrimo-floor MOVIE                          read + inflate
//   quarrimo-floor --manifest M --hold MOVIE      ... + every item built in memory
//   quarrimo-floor --manifest M --out DIR MOVIE   ... + every item written to a file
//
// --hold builds each item once, in memory of its own, and keeps them all to
// the end, as a catalogue that owns its items must: copied from the movie,
// and for lossless bitmaps inflated with libdeflate, the inflater Quarrimo
// uses for complete streams (a BMP cannot be made without
// inflating it). This is the floor of listing when items are held.
// --out writes as many files, of the same sizes, as a correct extraction
// writes, from the same bytes; files are created fresh (O_EXCL) and not
// synced, as the command line writes them.

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "floor_io.h"
#include "movie_generator.h"

namespace {

namespace fs = std::filesystem;
using quarrimo::bench::ExpectedItem;
using quarrimo::bench::RawBuffer;

void WriteAll(const fs::path& path, std::vector<iovec> parts) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
  std::size_t first = 0;
  while (first < parts.size()) {
    const ssize_t n = ::writev(fd, parts.data() + first, static_cast<int>(parts.size() - first));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    auto left = static_cast<std::size_t>(n);
    while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
    if (first < parts.size()) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
}

class ItemWriter {
 public:
  explicit ItemWriter(const RawBuffer& movie) : movie_(movie), inflater_(libdeflate_alloc_decompressor()) {
    if (inflater_ == nullptr) throw std::runtime_error("libdeflate_alloc_decompressor failed");
  }
  ~ItemWriter() { libdeflate_free_decompressor(inflater_); }
  ItemWriter(const ItemWriter&) = delete;
  ItemWriter& operator=(const ItemWriter&) = delete;

  // The item built once in memory of its own.
  std::unique_ptr<std::uint8_t[]> Build(const ExpectedItem& item) {
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[item.size]);
    if (item.zlib_length == 0) {
      const std::size_t size = std::min<std::size_t>(item.size, movie_.size);
      std::memcpy(out.get(), movie_.data.get() + std::min<std::size_t>(item.slice_offset, movie_.size - size), size);
      return out;
    }
    const std::size_t header = item.size - std::min<std::size_t>(item.size, item.inflated_size);
    std::memset(out.get(), 0, header);
    Inflate(item, out.get() + header);
    return out;
  }

  void Write(const fs::path& path, const ExpectedItem& item) {
    if (item.zlib_length == 0) {
      // The item's bytes as they lie in the movie (clamped to its end).
      const std::size_t size = std::min<std::size_t>(item.size, movie_.size);
      const std::size_t at = std::min<std::size_t>(item.slice_offset, movie_.size - size);
      WriteAll(path, {{movie_.data.get() + at, size}});
      return;
    }
    if (scratch_size_ < item.inflated_size) {
      scratch_.reset(new std::uint8_t[item.inflated_size]);
      scratch_size_ = item.inflated_size;
    }
    const std::size_t inflated = Inflate(item, scratch_.get());
    const std::size_t header = item.size - std::min<std::size_t>(item.size, inflated);
    if (zeros_.size() < header) zeros_.resize(header);
    WriteAll(path, {{zeros_.data(), header}, {scratch_.get(), inflated}});
  }

 private:
  // Inflates the item's zlib data into `out` (inflated_size bytes).
  std::size_t Inflate(const ExpectedItem& item, std::uint8_t* out) {
    if (item.zlib_offset + item.zlib_length > movie_.size) throw std::runtime_error(item.name + ": outside the movie");
    std::size_t got = 0;
    const libdeflate_result r = libdeflate_zlib_decompress(inflater_, movie_.data.get() + item.zlib_offset,
                                                           item.zlib_length, out, item.inflated_size, &got);
    if (r != LIBDEFLATE_SUCCESS) throw std::runtime_error(item.name + ": not a complete zlib stream");
    return got;
  }

  const RawBuffer& movie_;
  libdeflate_decompressor* inflater_;
  std::unique_ptr<std::uint8_t[]> scratch_;
  std::size_t scratch_size_ = 0;
  std::vector<std::uint8_t> zeros_;
};

int Usage() {
  std::fprintf(stderr, "usage: quarrimo-floor [--manifest FILE (--hold | --out DIR)] MOVIE\n");
  return 2;
}

int Run(int argc, char** argv) {
  std::string manifest_path, out_dir, movie_path;
  bool hold = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--hold") {
      hold = true;
    } else if (a == "--manifest" && i + 1 < argc) {
      manifest_path = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (!a.empty() && a[0] != '-' && movie_path.empty()) {
      movie_path = a;
    } else {
      return Usage();
    }
  }
  const bool items = hold || !out_dir.empty();
  if (movie_path.empty() || (hold && !out_dir.empty()) || items == manifest_path.empty()) return Usage();

  const RawBuffer movie = quarrimo::bench::LoadMovieFloor(movie_path);
  if (!items) return movie.size > 0 ? 0 : 1;

  const quarrimo::bench::MovieManifest manifest = quarrimo::bench::ReadManifest(manifest_path);
  ItemWriter writer(movie);
  if (hold) {
    std::vector<std::unique_ptr<std::uint8_t[]>> held;
    held.reserve(manifest.items.size());
    for (const ExpectedItem& item : manifest.items) held.push_back(writer.Build(item));
    return 0;
  }
  fs::create_directories(out_dir);
  for (const ExpectedItem& item : manifest.items)
    if (!item.kind.empty()) writer.Write(fs::path(out_dir) / item.name, item);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarrimo-floor: %s\n", e.what());
    return 1;
  }
}
