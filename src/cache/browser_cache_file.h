// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read-only access to one browser cache file. The browser may be running and
// writing while we read, so nothing here ever opens a file for writing, and
// the stamp taken at open lets the caller notice that a file changed under it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quarrimo {

// What identifies one version of a file: a rewritten entry changes at least
// one of these.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

class ReadOnlyFile {
 public:
  // Opens a regular file for reading; nullopt for anything else (a missing
  // file, a folder, a pipe, a symbolic link, no permission).
  static std::optional<ReadOnlyFile> Open(const std::filesystem::path& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  std::uint64_t size() const { return stamp_.size; }
  const FileStamp& stamp() const { return stamp_; }

  // Exactly `n` bytes from `offset`, or nullopt when the file does not hold
  // them (it may have shrunk since it was opened).
  std::optional<std::vector<std::uint8_t>> ReadAt(std::uint64_t offset, std::size_t n) const;

  // True while the file still has the stamp it had when it was opened.
  bool Unchanged() const;

 private:
  ReadOnlyFile(int fd, FileStamp stamp) : fd_(fd), stamp_(stamp) {}
  int fd_ = -1;
  FileStamp stamp_;
};

}  // namespace quarrimo
