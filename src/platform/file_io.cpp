// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/folder_entries.h"
#include "platform/memory.h"
#include "platform/open_file.h"
#include "platform/utf8_path.h"

// POSIX systems save through plain file descriptors; elsewhere (and in a build
// that asks for it, to check that path) standard C++ and stdio do the work.
#if (defined(__unix__) || defined(__APPLE__)) && !defined(QUARRIMO_PORTABLE_FILE_IO)
#define QUARRIMO_POSIX_FILE_IO 1
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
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
[[noreturn]] void ThrowCannotCreateFolder(const fs::path& path, const std::string& reason) {
  throw FileError("Cannot create folder \"" + Utf8FromPath(path) + "\": " + reason, reason);
}

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// One name that stays in its folder.
bool IsPlainName(const fs::path& name) {
  const fs::path::string_type& text = name.native();
  if (text.empty() || name == "." || name == "..") return false;
  for (const auto c : text)
    if (c == '/' || c == '\\' || c == 0) return false;
  return true;
}

// The name of a temporary for the file `name`, new for every call in this
// process. The process is told apart by `process_tag`; a name that exists
// anyway (a leftover of a killed process, another machine sharing the
// folder) is retried by the caller with the next one.
fs::path TemporaryName(const fs::path& name, const std::string& process_tag) {
  static std::atomic<std::uint64_t> counter{0};
  // Long names are cut so that the temporary stays within the usual limit of
  // 255 bytes (or characters) for a name wherever the final name does.
  constexpr std::size_t kKeptNameLength = 200;
  fs::path::string_type kept = name.native();
  if (kept.size() > kKeptNameLength) kept.resize(kKeptNameLength);
  fs::path tmp(".");
  tmp += kept;
  tmp += "." + process_tag + "-" + std::to_string(++counter) + kTemporarySuffix;
  return tmp;
}

// Enough tries to get past leftovers of earlier runs, few enough to give up
// soon on a folder that answers "exists" to everything.
constexpr int kTemporaryNameTries = 100;

}  // namespace

bool IsTemporaryName(const fs::path& name) {
  const std::string text = Utf8FromPath(name.filename());
  const std::string_view suffix = kTemporarySuffix;
  return text.size() > suffix.size() + 1 && text.front() == '.' && text.ends_with(suffix);
}

FolderIsLinkError::FolderIsLinkError(const fs::path& folder)
    : FileError("\"" + Utf8FromPath(folder) + "\" is a link; nothing is saved through it", "a symbolic link"),
      folder_(folder) {}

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

SaveFolder::SaveFolder(SaveFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), made_(other.made_) {}

SaveFolder& SaveFolder::operator=(SaveFolder&& other) noexcept {
  if (this != &other) {
    SaveFolder old(std::move(*this));
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    made_ = other.made_;
  }
  return *this;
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
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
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

// A file to save: `name` in the open folder `dir`; `shown` is the path that
// messages give.
struct Target {
  int dir;
  const char* name;
  const fs::path& shown;
};

// A named temporary, held open with its lock for as long as it has its name,
// so that RemoveLeftovers in another process knows it is being written.
struct Temporary {
  fs::path name;
  Descriptor file;

  void Remove(int dir) const { ::unlinkat(dir, name.c_str(), 0); }
};

// flock locks the open file itself, so the lock stays while any descriptor
// of it is open (fcntl's would go with the first close) and works on FAT
// too. A filesystem without locks leaves the temporary unlocked, and
// RemoveLeftovers, which cannot lock it either, leaves it alone.
void LockTemporary(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Whether another process removed the temporary between its creation and
// its lock (RemoveLeftovers found it unlocked): then it has no name left.
bool Unlinked(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// Creates a new temporary beside the target, written, locked and still open.
// `mode` is the wanted permission bits, `exact_mode` whether they must be set
// despite the umask. On failure nothing is left behind.
Temporary WriteTemporary(const Target& t, BytePieces pieces, mode_t mode, bool exact_mode) {
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    Temporary tmp{TemporaryName(t.name, ProcessTag()), Descriptor()};
    tmp.file = Descriptor(::openat(t.dir, tmp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (tmp.file.get() < 0) {
      if (errno == EEXIST) continue;
      ThrowCannotCreate(t.shown, errno);
    }
    LockTemporary(tmp.file.get());
    if (Unlinked(tmp.file.get())) continue;
    // Created with at most `mode` (the umask only takes bits away), so the
    // bytes are never readable by more users than the old file allowed. A
    // filesystem without permission bits refuses fchmod; its files keep theirs.
    if (exact_mode) ::fchmod(tmp.file.get(), mode);
    // Closing a second descriptor reports what close reports and keeps the
    // file open, with its lock.
    if (!WriteAll(tmp.file.get(), pieces) || !CloseChecked(::dup(tmp.file.get()))) {
      const int error = errno;
      tmp.Remove(t.dir);
      ThrowWriteError(t.shown, error);
    }
    return tmp;
  }
  ThrowCannotCreate(t.shown, EEXIST);
}

// Some filesystems (FAT, some network and FUSE ones) have no hard links.
bool LinksUnsupported(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP; }

// Some (FUSE ones, older network ones) cannot rename without replacing.
bool NoReplaceUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// An unnamed file in the target's folder, written with the pieces: it has
// no name until it is linked, so a process killed while writing (or before
// the link) leaves nothing behind. -1 where the system or the filesystem
// cannot make one; throws when it can but the folder or the write fails.
int WriteUnnamedFile(const Target& t, BytePieces pieces, mode_t mode, bool exact_mode) {
#if defined(O_TMPFILE)
  // The unnamed file is given its name through its /proc link; a system
  // without /proc mounted needs the named temporary instead.
  static const bool proc_fd = ::access("/proc/self/fd", X_OK) == 0;
  if (!proc_fd) return -1;
  Descriptor file(::openat(t.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (file.get() < 0) {
    // Kernels older than the flag say EISDIR; filesystems without it say
    // EOPNOTSUPP (some EINVAL or ENOENT). A folder that is really missing
    // is then reported by the named temporary.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) return -1;
    ThrowCannotCreate(t.shown, errno);
  }
  if (exact_mode) ::fchmod(file.get(), mode);
  if (!WriteAll(file.get(), pieces)) ThrowWriteError(t.shown, errno);
  return file.release();
#else
  (void)t;
  (void)pieces;
  (void)mode;
  (void)exact_mode;
  return -1;
#endif
}

// Gives the unnamed file `fd` the name `name` in `dir`; never replaces what
// has it. Returns 0, or the error.
int LinkUnnamedFile(int fd, int dir, const char* name) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, link.c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Returns false where the system cannot make unnamed files.
bool SaveAsUnnamedFile(const Target& t, BytePieces pieces) {
  const int fd = WriteUnnamedFile(t, pieces, 0666, false);
  if (fd < 0) return false;
  Descriptor file(fd);
  if (const int error = LinkUnnamedFile(fd, t.dir, t.name); error != 0) {
    if (error == EEXIST) ThrowExists(t.shown);
    if (LinksUnsupported(error)) return false;
    ThrowCannotCreate(t.shown, error);
  }
  if (!CloseChecked(file.release())) {
    const int error = errno;
    ::unlinkat(t.dir, t.name, 0);
    ThrowWriteError(t.shown, error);
  }
  return true;
}

// The replacing save's temporary, made as an unnamed file and named only
// once it is whole, so that the name lives just for the rename that follows.
// An empty name where the system cannot make unnamed files.
Temporary WriteUnnamedTemporary(const Target& t, BytePieces pieces, mode_t mode, bool exact_mode) {
  const int fd = WriteUnnamedFile(t, pieces, mode, exact_mode);
  if (fd < 0) return Temporary{fs::path(), Descriptor()};
  Temporary tmp{fs::path(), Descriptor(fd)};
  LockTemporary(fd);
  if (!CloseChecked(::dup(fd))) ThrowWriteError(t.shown, errno);  // reports a failed write, keeps the file
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    const fs::path name = TemporaryName(t.name, ProcessTag());
    const int error = LinkUnnamedFile(fd, t.dir, name.c_str());
    if (error == 0) {
      tmp.name = name;
      return tmp;
    }
    if (LinksUnsupported(error)) return Temporary{fs::path(), Descriptor()};
    if (error != EEXIST) ThrowCannotCreate(t.shown, error);
  }
  ThrowCannotCreate(t.shown, EEXIST);
}

void SaveReplacing(const Target& t, BytePieces pieces) {
  // Not followed: rename replaces a symbolic link itself, not its target.
  struct stat old {};
  const bool replacing = ::fstatat(t.dir, t.name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  const mode_t mode = replacing ? (old.st_mode & 0777) : 0666;
  Temporary tmp = WriteUnnamedTemporary(t, pieces, mode, replacing);
  if (tmp.name.empty()) tmp = WriteTemporary(t, pieces, mode, replacing);
  if (::renameat(t.dir, tmp.name.c_str(), t.dir, t.name) != 0) {
    const int error = errno;
    tmp.Remove(t.dir);
    ThrowCannotCreate(t.shown, error);
  }
}

// The whole temporary given the target's name, never replacing what has it,
// by the first of the methods from `first` on that the filesystem has.
void NameTemporary(const Target& t, const Temporary& tmp, NewFileMethod first) {
  const auto fail = [&](int error) {
    tmp.Remove(t.dir);
    if (error == EEXIST) ThrowExists(t.shown);
    ThrowCannotCreate(t.shown, error);
  };
  if (first <= NewFileMethod::kLinkedTemporary) {
    if (::linkat(t.dir, tmp.name.c_str(), t.dir, t.name, 0) == 0) return tmp.Remove(t.dir);
    if (!LinksUnsupported(errno)) fail(errno);
  }
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (first <= NewFileMethod::kRenamedTemporary) {
    if (::renameat2(t.dir, tmp.name.c_str(), t.dir, t.name, RENAME_NOREPLACE) == 0) return;
    if (!NoReplaceUnsupported(errno)) fail(errno);
  }
#endif
  struct stat st {};
  if (::fstatat(t.dir, t.name, &st, AT_SYMLINK_NOFOLLOW) == 0) fail(EEXIST);
  if (::renameat(t.dir, tmp.name.c_str(), t.dir, t.name) != 0) fail(errno);
}

void SaveNew(const Target& t, BytePieces pieces, NewFileMethod first) {
  if (first == NewFileMethod::kUnnamedFile && SaveAsUnnamedFile(t, pieces)) return;
  const Temporary tmp = WriteTemporary(t, pieces, 0666, false);
  NameTemporary(t, tmp, first);
}

// The folder of a path given whole (the caller names the file, links and
// all); failing, the file cannot be created.
Descriptor OpenFolderOf(const fs::path& path) {
  Descriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) ThrowCannotCreate(path, errno);
  if (path.filename().empty()) ThrowCannotCreate(path, EISDIR);
  return dir;
}

// Whether the temporary `name` in `dir` is one that nobody writes any more:
// then it is removed.
bool RemoveIfAbandoned(int dir, const char* name) {
  // Not for writing where that is refused (the temporary of a read-only
  // file): flock takes a lock on a file open for reading too.
  Descriptor file(::openat(dir, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0 && errno == EACCES)
    file = Descriptor(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  // being written, or cannot tell
  // Still the file that was opened under that name.
  struct stat named {};
  if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return false;
  return ::unlinkat(dir, name, 0) == 0;
}

}  // namespace

SaveFolder SaveFolder::Make(const fs::path& path) {
  const fs::path folder = path.empty() ? fs::path(".") : path;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) ThrowCannotCreateFolder(folder, ec.message());
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowCannotCreateFolder(folder, ErrnoText());
  return SaveFolder(folder, fd);
}

SaveFolder SaveFolder::Sub(const fs::path& name) const {
  const fs::path path = path_ / name;
  if (!IsPlainName(name)) ThrowCannotCreateFolder(path, std::strerror(EINVAL));
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(fd_, name.c_str(), kFlags);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    made = ::mkdirat(fd_, name.c_str(), 0777) == 0;
    if (!made && errno != EEXIST) ThrowCannotCreateFolder(path, ErrnoText());
    fd = ::openat(fd_, name.c_str(), kFlags);
  }
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      throw FolderIsLinkError(path);
    ThrowCannotCreateFolder(path, std::strerror(error));
  }
  SaveFolder folder(path, fd);
  folder.made_ = made;
  return folder;
}

SaveFolder SaveFolder::Below(const fs::path& relative) const {
  // A descriptor of its own for this folder, so that the result owns one.
  const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowCannotCreateFolder(path_, ErrnoText());
  SaveFolder folder(path_, fd);
  for (const fs::path& name : relative) {
    if (name.empty() || name == ".") continue;
    folder = folder.Sub(name);
  }
  return folder;
}

bool SaveFolder::Has(const fs::path& name) const {
  struct stat st {};
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

AppendingFile::AppendingFile(const SaveFolder& folder, const fs::path& name) : shown_(folder.path() / name) {
  if (!IsPlainName(name)) ThrowCannotCreate(shown_, EINVAL);
  fd_ = ::openat(folder.fd_, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowCannotCreate(shown_, errno);
}

AppendingFile::~AppendingFile() {
  if (fd_ >= 0) ::close(fd_);
}

void AppendingFile::Append(BytePieces pieces) {
  if (!WriteAll(fd_, pieces)) ThrowWriteError(shown_, errno);
}

std::size_t SaveFolder::RemoveLeftovers() const {
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return 0;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return 0;
  }
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(entries))
    if (IsTemporaryName(entry->d_name) && RemoveIfAbandoned(fd_, entry->d_name)) ++removed;
  ::closedir(entries);
  return removed;
}

SaveFolder::~SaveFolder() {
  if (fd_ >= 0) ::close(fd_);
}

void SaveFileAtomically(const fs::path& path, BytePieces pieces) {
  const Descriptor dir = OpenFolderOf(path);
  const fs::path name = path.filename();
  SaveReplacing({dir.get(), name.c_str(), path}, pieces);
}

void SaveFileAtomically(const SaveFolder& folder, const fs::path& name, BytePieces pieces) {
  const fs::path shown = folder.path() / name;
  if (!IsPlainName(name)) ThrowCannotCreate(shown, EINVAL);
  SaveReplacing({folder.fd_, name.c_str(), shown}, pieces);
}

void SaveNewFileAtomically(const fs::path& path, BytePieces pieces, NewFileMethod first) {
  const Descriptor dir = OpenFolderOf(path);
  const fs::path name = path.filename();
  SaveNew({dir.get(), name.c_str(), path}, pieces, first);
}

void SaveNewFileAtomically(const SaveFolder& folder, const fs::path& name, BytePieces pieces, NewFileMethod first) {
  const fs::path shown = folder.path() / name;
  if (!IsPlainName(name)) ThrowCannotCreate(shown, EINVAL);
  SaveNew({folder.fd_, name.c_str(), shown}, pieces, first);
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

// A temporary beside `path`, written and closed. While it is open, Windows
// keeps other processes from removing it; between its closing and its
// rename RemoveLeftovers elsewhere may take it, and the save is tried again.
fs::path WriteTemporary(const fs::path& path, BytePieces pieces) {
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    const fs::path tmp = FolderOf(path) / TemporaryName(path.filename(), ProcessTag());
    if (WriteExclusive(tmp, pieces, path)) return tmp;
    if (errno != EEXIST) break;
  }
  ThrowCannotCreate(path, errno);
}

// The temporary is gone before it got its name: another process removed it.
bool Vanished(const std::error_code& ec, const fs::path& tmp) {
  std::error_code ignored;
  return ec == std::errc::no_such_file_or_directory && !fs::exists(fs::symlink_status(tmp, ignored));
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

enum class Named { kDone, kVanished };

// Renames the whole temporary over `path`.
Named RenameOver(const fs::path& tmp, const fs::path& path) {
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (!ec) return Named::kDone;
  if (Vanished(ec, tmp)) return Named::kVanished;
  RemoveQuietly(tmp);
  ThrowCannotCreate(path, ec);
}

// The whole temporary given the name `path`, never replacing what has it,
// by the first of the methods from `first` on that the filesystem has.
Named NameTemporary(const fs::path& tmp, const fs::path& path, NewFileMethod first) {
  const auto fail = [&](const std::error_code& ec) -> Named {
    if (Vanished(ec, tmp)) return Named::kVanished;
    RemoveQuietly(tmp);
    if (ec == std::errc::file_exists) ThrowExists(path);
    ThrowCannotCreate(path, ec);
  };
  std::error_code ec;
  if (first <= NewFileMethod::kLinkedTemporary) {
    fs::create_hard_link(tmp, path, ec);  // never replaces what has the name
    if (!ec) {
      RemoveQuietly(tmp);
      return Named::kDone;
    }
    // Any other failure: the rename below says why, or succeeds where the
    // filesystem has no hard links (FAT).
    if (ec == std::errc::file_exists || Vanished(ec, tmp)) return fail(ec);
  }
  if (first <= NewFileMethod::kRenamedTemporary) {
    ec = RenameWithoutReplacing(tmp, path);
    if (!ec) return Named::kDone;
    if (ec != std::errc::operation_not_supported && ec != std::errc::invalid_argument &&
        ec != std::errc::function_not_supported)
      return fail(ec);
  }
  if (fs::exists(fs::symlink_status(path, ec))) return fail(std::make_error_code(std::errc::file_exists));
  return RenameOver(tmp, path);
}

void SaveReplacing(const fs::path& path, BytePieces pieces) {
  std::error_code ec;
  const fs::file_status old = fs::symlink_status(path, ec);
  for (int attempt = 0;; ++attempt) {
    const fs::path tmp = WriteTemporary(path, pieces);
    if (fs::is_regular_file(old)) fs::permissions(tmp, old.permissions(), ec);
    if (RenameOver(tmp, path) == Named::kDone || attempt > 0) return;
  }
}

void SaveNew(const fs::path& path, BytePieces pieces, NewFileMethod first) {
  for (int attempt = 0;; ++attempt) {
    const fs::path tmp = WriteTemporary(path, pieces);
    if (NameTemporary(tmp, path, first) == Named::kDone) return;
    if (attempt > 0) ThrowCannotCreate(path, std::make_error_code(std::errc::no_such_file_or_directory).message());
  }
}

}  // namespace

SaveFolder SaveFolder::Make(const fs::path& path) {
  const fs::path folder = path.empty() ? fs::path(".") : path;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) ThrowCannotCreateFolder(folder, ec.message());
  if (!fs::is_directory(folder, ec)) ThrowCannotCreateFolder(folder, ec ? ec.message() : "not a folder");
  return SaveFolder(folder, -1);
}

SaveFolder SaveFolder::Sub(const fs::path& name) const {
  const fs::path path = path_ / name;
  if (!IsPlainName(name)) ThrowCannotCreateFolder(path, std::make_error_code(std::errc::invalid_argument).message());
  if (IsLink(path)) throw FolderIsLinkError(path);
  std::error_code ec;
  const bool made = fs::create_directory(path, ec);
  if (!fs::is_directory(fs::symlink_status(path, ec)))
    ThrowCannotCreateFolder(path, ec ? ec.message() : "not a folder");
  // Made, or found, just now: a link put there meanwhile is refused too.
  if (IsLink(path)) throw FolderIsLinkError(path);
  SaveFolder folder(path, -1);
  folder.made_ = made;
  return folder;
}

SaveFolder SaveFolder::Below(const fs::path& relative) const {
  SaveFolder folder(path_, -1);
  for (const fs::path& name : relative) {
    if (name.empty() || name == ".") continue;
    folder = folder.Sub(name);
  }
  return folder;
}

bool SaveFolder::Has(const fs::path& name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path_ / name, ec));
}

AppendingFile::AppendingFile(const SaveFolder& folder, const fs::path& name) : shown_(folder.path() / name) {
  if (!IsPlainName(name)) ThrowCannotCreate(shown_, std::make_error_code(std::errc::invalid_argument).message());
  if (IsLink(shown_)) ThrowCannotCreate(shown_, "a symbolic link");
  file_ = OpenFile(shown_, "ab");
  if (file_ == nullptr) ThrowCannotCreate(shown_, errno);
}

AppendingFile::~AppendingFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void AppendingFile::Append(BytePieces pieces) {
  if (!WriteAll(file_, pieces) || std::fflush(file_) != 0) ThrowWriteError(shown_, errno);
}

std::size_t SaveFolder::RemoveLeftovers() const {
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(path_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    if (!IsTemporaryName(it->path().filename()) || !it->is_regular_file(entry_ec) || IsLink(it->path())) continue;
    // Windows refuses to remove a file that a process has open: one being
    // written stays.
    if (fs::remove(it->path(), entry_ec)) ++removed;
  }
  return removed;
}

SaveFolder::~SaveFolder() = default;

void SaveFileAtomically(const fs::path& path, BytePieces pieces) { SaveReplacing(path, pieces); }

void SaveFileAtomically(const SaveFolder& folder, const fs::path& name, BytePieces pieces) {
  if (!IsPlainName(name))
    ThrowCannotCreate(folder.path() / name, std::make_error_code(std::errc::invalid_argument).message());
  SaveReplacing(folder.path() / name, pieces);
}

void SaveNewFileAtomically(const fs::path& path, BytePieces pieces, NewFileMethod first) {
  SaveNew(path, pieces, first == NewFileMethod::kUnnamedFile ? NewFileMethod::kLinkedTemporary : first);
}

void SaveNewFileAtomically(const SaveFolder& folder, const fs::path& name, BytePieces pieces, NewFileMethod first) {
  if (!IsPlainName(name))
    ThrowCannotCreate(folder.path() / name, std::make_error_code(std::errc::invalid_argument).message());
  SaveNewFileAtomically(folder.path() / name, pieces, first);
}

#endif

}  // namespace quarrimo
