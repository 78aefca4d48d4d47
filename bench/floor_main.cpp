// quarrimo-floor: the least work any program must do to list or extract a
// movie's items, as the whole-process benchmark's yardstick.
//
//   quarrimo-floor MOVIE                          read + inflate
//   quarrimo-floor --manifest M --out DIR MOVIE   ... + write every item
//
// With a manifest it writes as many files, of the same sizes, as a correct
// extraction writes: each from the item's bytes in the movie, and for
// lossless bitmaps from their data inflated with zlib (a BMP cannot be
// written without inflating it). Files are created fresh (O_EXCL) and not
// synced, as the command line writes them.

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
  explicit ItemWriter(const RawBuffer& movie) : movie_(movie) {
    if (inflateInit(&zs_) != Z_OK) throw std::runtime_error("inflateInit failed");
  }
  ~ItemWriter() { inflateEnd(&zs_); }
  ItemWriter(const ItemWriter&) = delete;
  ItemWriter& operator=(const ItemWriter&) = delete;

  void Write(const fs::path& path, const ExpectedItem& item) {
    if (item.zlib_length == 0) {
      // The item's bytes as they lie in the movie (clamped to its end).
      const std::size_t size = std::min<std::size_t>(item.size, movie_.size);
      const std::size_t at = std::min<std::size_t>(item.slice_offset, movie_.size - size);
      WriteAll(path, {{movie_.data.get() + at, size}});
      return;
    }
    const std::size_t inflated = Inflate(item);
    const std::size_t header = item.size - std::min<std::size_t>(item.size, inflated);
    if (zeros_.size() < header) zeros_.resize(header);
    WriteAll(path, {{zeros_.data(), header}, {scratch_.get(), inflated}});
  }

 private:
  std::size_t Inflate(const ExpectedItem& item) {
    if (item.zlib_offset + item.zlib_length > movie_.size) throw std::runtime_error(item.name + ": outside the movie");
    if (scratch_size_ < item.inflated_size) {
      scratch_.reset(new std::uint8_t[item.inflated_size]);
      scratch_size_ = item.inflated_size;
    }
    inflateReset(&zs_);
    zs_.next_in = movie_.data.get() + item.zlib_offset;
    zs_.avail_in = static_cast<uInt>(item.zlib_length);
    zs_.next_out = scratch_.get();
    zs_.avail_out = static_cast<uInt>(item.inflated_size);
    const int rc = inflate(&zs_, Z_FINISH);
    if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error(item.name + ": zlib error");
    return item.inflated_size - zs_.avail_out;
  }

  const RawBuffer& movie_;
  z_stream zs_{};
  std::unique_ptr<std::uint8_t[]> scratch_;
  std::size_t scratch_size_ = 0;
  std::vector<std::uint8_t> zeros_;
};

int Run(int argc, char** argv) {
  std::string manifest_path, out_dir, movie_path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--manifest" && i + 1 < argc) {
      manifest_path = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (!a.empty() && a[0] != '-' && movie_path.empty()) {
      movie_path = a;
    } else {
      std::fprintf(stderr, "usage: quarrimo-floor [--manifest FILE --out DIR] MOVIE\n");
      return 2;
    }
  }
  if (movie_path.empty() || manifest_path.empty() != out_dir.empty()) {
    std::fprintf(stderr, "usage: quarrimo-floor [--manifest FILE --out DIR] MOVIE\n");
    return 2;
  }

  const RawBuffer movie = quarrimo::bench::LoadMovieFloor(movie_path);
  if (out_dir.empty()) return movie.size > 0 ? 0 : 1;

  const quarrimo::bench::MovieManifest manifest = quarrimo::bench::ReadManifest(manifest_path);
  fs::create_directories(out_dir);
  ItemWriter writer(movie);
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
