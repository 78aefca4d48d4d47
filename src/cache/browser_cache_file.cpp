// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/browser_cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#ifndef O_NOATIME
#define O_NOATIME 0  // not every system has it; there the access time may move
#endif

namespace quarrimo {
namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  return s;
}

}  // namespace

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::filesystem::path& path) {
  // O_NONBLOCK: a pipe planted under an entry's name must not hang the walk
  // in open(); it is refused below as not being a regular file.
  // O_NOATIME: reading leaves even the access times of the browser's files
  // alone; the kernel allows it only on one's own files, so retry without.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), kFlags);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return std::nullopt;
  }
  return ReadOnlyFile(fd, StampOf(st));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_), stamp_(other.stamp_) {
  other.fd_ = -1;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<std::uint8_t>> ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t n) const {
  if (offset > stamp_.size || n > stamp_.size - offset) return std::nullopt;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;
  std::vector<std::uint8_t> out(n);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out.data() + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return out;
}

bool ReadOnlyFile::Unchanged() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && StampOf(st) == stamp_;
}

}  // namespace quarrimo
