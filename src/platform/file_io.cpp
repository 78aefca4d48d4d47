// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/memory.h"
#include "platform/open_file.h"
#include "platform/utf8_path.h"

// POSIX systems save through plain file descriptors; elsewhere (and in a build
// that asks for it, to check that path) standard C++ and stdio do the work.
#if (defined(__unix__) || defined(__APPLE__)) && !defined(QUARRIMO_PORTABLE_FILE_IO)
#define QUARRIMO_POSIX_FILE_IO 1
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#else
#include <chrono>
#endif

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string ErrnoText() { return std::strerror(errno); }

[[noreturn]] void ThrowCannotCreate(const fs::path& path, const std::string& reason,
                                    FileFailure failure = FileFailure::kOther) {
  throw FileError("Cannot create file \"" + Utf8FromPath(path) + "\": " + reason, reason, failure);
}
[[noreturn]] void ThrowCannotCreate(const fs::path& path, int error) {
  ThrowCannotCreate(path, std::strerror(error), FileFailureOf(error));
}
// For the portable saving alone.
[[noreturn, maybe_unused]] void ThrowCannotCreate(const fs::path& path, const std::error_code& error) {
  ThrowCannotCreate(path, error.message(), FileFailureOf(error));
}
[[noreturn]] void ThrowWriteError(const fs::path& path, int error) {
  const std::string reason = std::strerror(error);
  throw FileError("Stream write error in \"" + Utf8FromPath(path) + "\": " + reason, reason, FileFailureOf(error));
}
[[noreturn]] void ThrowExists(const fs::path& path) {
  throw FileExistsError("\"" + Utf8FromPath(path) + "\" exists; use --force to overwrite it");
}

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// A name for a temporary beside `path`, new for every call in this process.
// The process is told apart by `process_tag`; a name that exists anyway (a
// leftover of a killed process, another machine sharing the folder) is
// retried by the caller with the next one.
fs::path TemporaryName(const fs::path& path, const std::string& process_tag) {
  static std::atomic<std::uint64_t> counter{0};
  // Long names are cut so that the temporary stays within the usual limit of
  // 255 bytes (or characters) for a name wherever the final name does.
  constexpr std::size_t kKeptNameLength = 200;
  fs::path::string_type name = path.filename().native();
  if (name.size() > kKeptNameLength) name.resize(kKeptNameLength);
  fs::path tmp(".");
  tmp += name;
  tmp += "." + process_tag + "-" + std::to_string(++counter) + ".part";
  return FolderOf(path) / tmp;
}

// Enough tries to get past leftovers of earlier runs, few enough to give up
// soon on a folder that answers "exists" to everything.
constexpr int kTemporaryNameTries = 100;

}  // namespace

namespace {

template <class Buffer>
Buffer ReadInto(const std::filesystem::path& path) {
  const auto cannot_open = [&path](const std::string& reason) {
    return FileError("Cannot open file \"" + Utf8FromPath(path) + "\": " + reason, reason);
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw cannot_open(ec ? ec.message() : "not a regular file");
  FilePtr f(OpenFile(path, "rb"));
  if (!f) throw cannot_open(ErrnoText());
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw cannot_open(ec.message());
  // Reserved first so that a large buffer can be put on huge pages before
  // anything touches (and faults in) its pages.
  Buffer data;
  data.reserve(static_cast<std::size_t>(size));
  AdviseHugePages(data.data(), data.capacity());
  data.resize(static_cast<std::size_t>(size));
  const std::size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f.get());
  if (got < data.size() && std::ferror(f.get())) {
    const std::string reason = ErrnoText();
    throw FileError("Read error in \"" + Utf8FromPath(path) + "\": " + reason, reason);
  }
  data.resize(got);  // the file may have shrunk while we read it
  return data;
}

}  // namespace

FileFailure FileFailureOf(int error) {
#if defined(EDQUOT)
  if (error == EDQUOT) return FileFailure::kDiskFull;  // the user's quota is a full disk to them
#endif
  if (error == ENOSPC) return FileFailure::kDiskFull;
  if (error == EROFS) return FileFailure::kReadOnly;
  return FileFailure::kOther;
}

FileFailure FileFailureOf(const std::error_code& error) {
  if (error == std::errc::no_space_on_device) return FileFailure::kDiskFull;
  if (error == std::errc::read_only_file_system) return FileFailure::kReadOnly;
  return FileFailure::kOther;
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  return ReadInto<std::vector<std::uint8_t>>(path);
}

MovieBytes ReadWholeMovie(const std::filesystem::path& path) { return ReadInto<MovieBytes>(path); }

void SaveFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> pieces[] = {bytes};
  SaveFileAtomically(path, BytePieces(pieces));
}

void SaveNewFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> pieces[] = {bytes};
  SaveNewFileAtomically(path, BytePieces(pieces), NewFileMethod::kUnnamedFile);
}

void SaveNewFileAtomically(const fs::path& path, BytePieces pieces) {
  SaveNewFileAtomically(path, pieces, NewFileMethod::kUnnamedFile);
}

#if defined(QUARRIMO_POSIX_FILE_IO)

namespace {

#if defined(IOV_MAX)
constexpr int kMaxPiecesPerWrite = IOV_MAX;
#else
constexpr int kMaxPiecesPerWrite = 16;  // the least POSIX allows
#endif
// One writev must not ask for more than SSIZE_MAX bytes; Linux writes at most
// about 2 GiB per call anyway, and the loop carries on with the rest.
constexpr std::size_t kMaxBytesPerWrite = std::size_t{1} << 30;

// Where writing has got to: the first piece not wholly written, and how many
// of its bytes are.
struct WritePosition {
  std::size_t piece = 0;
  std::size_t offset = 0;
};

// Fills `iov` with what is left from `at` on, as much as one call may take.
int NextBatch(BytePieces pieces, WritePosition at, iovec* iov) {
  int count = 0;
  std::size_t total = 0;
  for (; count < kMaxPiecesPerWrite && at.piece < pieces.size() && total < kMaxBytesPerWrite; ++at.piece) {
    const auto rest = pieces[at.piece].subspan(at.offset);
    at.offset = 0;
    if (rest.empty()) continue;  // a zero-length entry would only take a slot
    const std::size_t size = std::min(rest.size(), kMaxBytesPerWrite - total);
    iov[count++] = {const_cast<std::uint8_t*>(rest.data()), size};
    total += size;
  }
  return count;
}

void Advance(BytePieces pieces, WritePosition& at, std::size_t written) {
  while (at.piece < pieces.size() && written >= pieces[at.piece].size() - at.offset) {
    written -= pieces[at.piece].size() - at.offset;
    ++at.piece;
    at.offset = 0;
  }
  at.offset += written;
}

// Writes every piece in order, going on after short writes and interrupted
// calls. Returns false with errno set when the system refuses.
bool WriteAll(int fd, BytePieces pieces) {
  iovec iov[kMaxPiecesPerWrite];
  WritePosition at;
  for (;;) {
    const int count = NextBatch(pieces, at, iov);
    if (count == 0) return true;
    const ssize_t written = ::writev(fd, iov, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {  // no progress and no reason given: do not spin
      errno = EIO;
      return false;
    }
    Advance(pieces, at, static_cast<std::size_t>(written));
  }
}

// Closes `fd`, reporting what close reports (NFS, for one, tells of a failed
// write only here). EINTR is no failure: Linux has closed the descriptor.
bool CloseChecked(int fd) { return ::close(fd) == 0 || errno == EINTR; }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Asked once: the process id is the same for every save; a forked child that
// inherits it only meets its parent's names, which it then retries past.
const std::string& ProcessTag() {
  static const std::string tag = std::to_string(::getpid());
  return tag;
}

// Creates a new temporary beside `path`, written and closed; returns its name.
// `mode` is the wanted permission bits, `exact_mode` whether they must be set
// despite the umask. On failure nothing is left behind.
fs::path WriteTemporary(const fs::path& path, BytePieces pieces, mode_t mode, bool exact_mode) {
  fs::path tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < kTemporaryNameTries; ++tries) {
    tmp = TemporaryName(path, ProcessTag());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) ThrowCannotCreate(path, errno);
  Descriptor file(fd);
  // Created with at most `mode` (the umask only takes bits away), so the
  // bytes are never readable by more users than the old file allowed. A
  // filesystem without permission bits refuses fchmod; its files keep theirs.
  if (exact_mode) ::fchmod(fd, mode);
  if (!WriteAll(fd, pieces) || !CloseChecked(file.release())) {
    const int error = errno;
    ::unlink(tmp.c_str());
    ThrowWriteError(path, error);
  }
  return tmp;
}

// Some filesystems (FAT, some network and FUSE ones) have no hard links.
bool LinksUnsupported(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP; }

// An unnamed file in the folder of `path`, written with the pieces: it has
// no name until it is linked, so a process killed while writing (or before
// the link) leaves nothing behind. -1 where the system or the filesystem
// cannot make one; throws when it can but the folder or the write fails.
int WriteUnnamedFile(const fs::path& path, BytePieces pieces, mode_t mode, bool exact_mode) {
#if defined(O_TMPFILE)
  // The unnamed file is given its name through its /proc link; a system
  // without /proc mounted needs the named temporary instead.
  static const bool proc_fd = ::access("/proc/self/fd", X_OK) == 0;
  if (!proc_fd) return -1;
  Descriptor file(::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (file.get() < 0) {
    // Kernels older than the flag say EISDIR; filesystems without it say
    // EOPNOTSUPP (some EINVAL or ENOENT). A folder that is really missing
    // is then reported by the named temporary.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) return -1;
    ThrowCannotCreate(path, errno);
  }
  if (exact_mode) ::fchmod(file.get(), mode);
  if (!WriteAll(file.get(), pieces)) ThrowWriteError(path, errno);
  return file.release();
#else
  (void)path;
  (void)pieces;
  (void)mode;
  (void)exact_mode;
  return -1;
#endif
}

// Gives the unnamed file `fd` the name `name`; never replaces what has it.
// Returns 0, or the error.
int LinkUnnamedFile(int fd, const fs::path& name) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Returns false where the system cannot make unnamed files.
bool SaveAsUnnamedFile(const fs::path& path, BytePieces pieces) {
  const int fd = WriteUnnamedFile(path, pieces, 0666, false);
  if (fd < 0) return false;
  Descriptor file(fd);
  if (const int error = LinkUnnamedFile(fd, path); error != 0) {
    if (error == EEXIST) ThrowExists(path);
    if (LinksUnsupported(error)) return false;
    ThrowCannotCreate(path, error);
  }
  if (!CloseChecked(file.release())) {
    const int error = errno;
    ::unlink(path.c_str());
    ThrowWriteError(path, error);
  }
  return true;
}

// The replacing save's temporary, made as an unnamed file and named only
// once it is whole, so that the name lives just for the rename that follows.
// An empty path where the system cannot make unnamed files.
fs::path WriteUnnamedTemporary(const fs::path& path, BytePieces pieces, mode_t mode, bool exact_mode) {
  const int fd = WriteUnnamedFile(path, pieces, mode, exact_mode);
  if (fd < 0) return {};
  Descriptor file(fd);
  if (!CloseChecked(::dup(fd))) ThrowWriteError(path, errno);  // reports a failed write, keeps the file
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    const fs::path tmp = TemporaryName(path, ProcessTag());
    const int error = LinkUnnamedFile(fd, tmp);
    if (error == 0) return tmp;
    if (LinksUnsupported(error)) return {};
    if (error != EEXIST) ThrowCannotCreate(path, error);
  }
  ThrowCannotCreate(path, EEXIST);
}

// Returns false where the filesystem has no hard links.
bool SaveAsLinkedTemporary(const fs::path& path, BytePieces pieces) {
  const fs::path tmp = WriteTemporary(path, pieces, 0666, false);
  // Unlike rename, link never replaces what has the name.
  const int linked = ::link(tmp.c_str(), path.c_str());
  const int error = errno;
  ::unlink(tmp.c_str());
  if (linked == 0) return true;
  if (error == EEXIST) ThrowExists(path);
  if (LinksUnsupported(error)) return false;
  ThrowCannotCreate(path, error);
}

void SaveByExclusiveCreate(const fs::path& path, BytePieces pieces) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) ThrowExists(path);
  if (fd < 0) ThrowCannotCreate(path, errno);
  Descriptor file(fd);
  if (!WriteAll(fd, pieces) || !CloseChecked(file.release())) {
    const int error = errno;
    ::unlink(path.c_str());
    ThrowWriteError(path, error);
  }
}

}  // namespace

void SaveFileAtomically(const fs::path& path, BytePieces pieces) {
  // lstat, not stat: rename replaces a symbolic link itself, not its target.
  struct stat old {};
  const bool replacing = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const mode_t mode = replacing ? (old.st_mode & 0777) : 0666;
  fs::path tmp = WriteUnnamedTemporary(path, pieces, mode, replacing);
  if (tmp.empty()) tmp = WriteTemporary(path, pieces, mode, replacing);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    ThrowCannotCreate(path, error);
  }
}

void SaveNewFileAtomically(const fs::path& path, BytePieces pieces, NewFileMethod first) {
  if (first == NewFileMethod::kUnnamedFile && SaveAsUnnamedFile(path, pieces)) return;
  if (first != NewFileMethod::kExclusiveCreate && SaveAsLinkedTemporary(path, pieces)) return;
  SaveByExclusiveCreate(path, pieces);
}

#else  // standard C++ and stdio

namespace {

// Without a process id in standard C++, the start time of the process tells
// runs apart well enough; the retry covers the rest.
const std::string& ProcessTag() {
  static const std::string tag =
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
  return tag;
}

bool WriteAll(std::FILE* f, BytePieces pieces) {
  for (const auto piece : pieces)
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), f) != piece.size()) return false;
  return true;
}

// Creates `target` exclusively and writes the pieces; removes it on failure.
// Returns false, with errno set, when it cannot be created. A failed write
// is reported as one of `shown`, the name the user asked for.
bool WriteExclusive(const fs::path& target, BytePieces pieces, const fs::path& shown) {
  FilePtr f(OpenFile(target, "wbx"));
  if (!f) return false;
  const bool written = WriteAll(f.get(), pieces);
  if (std::fclose(f.release()) != 0 || !written) {
    const int error = errno;
    std::error_code ignored;
    fs::remove(target, ignored);
    ThrowWriteError(shown, error);
  }
  return true;
}

fs::path WriteTemporary(const fs::path& path, BytePieces pieces) {
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    const fs::path tmp = TemporaryName(path, ProcessTag());
    if (WriteExclusive(tmp, pieces, path)) return tmp;
    if (errno != EEXIST) break;
  }
  ThrowCannotCreate(path, errno);
}

}  // namespace

void SaveFileAtomically(const fs::path& path, BytePieces pieces) {
  std::error_code ec;
  const fs::file_status old = fs::symlink_status(path, ec);
  const fs::path tmp = WriteTemporary(path, pieces);
  if (fs::is_regular_file(old)) fs::permissions(tmp, old.permissions(), ec);
  fs::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    ThrowCannotCreate(path, ec);
  }
}

void SaveNewFileAtomically(const fs::path& path, BytePieces pieces, NewFileMethod first) {
  if (first != NewFileMethod::kExclusiveCreate) {
    const fs::path tmp = WriteTemporary(path, pieces);
    std::error_code ec;
    fs::create_hard_link(tmp, path, ec);  // never replaces what has the name
    std::error_code ignored;
    fs::remove(tmp, ignored);
    if (!ec) return;
    if (ec == std::errc::file_exists) ThrowExists(path);
    if (ec != std::errc::operation_not_supported && ec != std::errc::operation_not_permitted)
      ThrowCannotCreate(path, ec);
  }
  if (WriteExclusive(path, pieces, path)) return;
  if (errno == EEXIST) ThrowExists(path);
  ThrowCannotCreate(path, errno);
}

#endif

}  // namespace quarrimo
