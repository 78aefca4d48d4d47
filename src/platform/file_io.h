// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform's file routines, as the core needs them. Failures throw
// FileError carrying the system's own text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/movie_bytes.h"

namespace quarrimo {

// What kind of failure it was, where that matters to the caller: on a full
// disk or a read-only file system no file after this one can be written
// either.
enum class FileFailure { kOther, kDiskFull, kReadOnly };

// The kind of the system's error number `error` (errno), and of an error code.
FileFailure FileFailureOf(int error);
FileFailure FileFailureOf(const std::error_code& error);

class FileError : public std::runtime_error {
 public:
  // `reason`: the system's own words for what failed, without the file's name.
  explicit FileError(const std::string& text, std::string reason = {}, FileFailure failure = FileFailure::kOther)
      : std::runtime_error(text), reason_(std::move(reason)), failure_(failure) {}
  const std::string& reason() const { return reason_; }
  FileFailure failure() const { return failure_; }

 private:
  std::string reason_;
  FileFailure failure_;
};

// The name a new file should get is already taken (by a file, a folder or a
// link). Its text is the one the command line shows the user.
class FileExistsError : public FileError {
 public:
  using FileError::FileError;
};

// Bytes to be written one after the other, so that an item made of several
// parts of a larger buffer can be saved without first joining them.
using BytePieces = std::span<const std::span<const std::uint8_t>>;

// Opens the file read-only, asks its size and reads it in one block.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);
// The same into a buffer that is not zero-filled before the read.
MovieBytes ReadWholeMovie(const std::filesystem::path& path);

// How SaveNewFileAtomically creates the file, best first; each falls back to
// the next where the system or the filesystem cannot do it:
// - an unnamed file in the folder, linked under its name once written (Linux);
// - a named temporary, hard-linked under the name and then removed;
// - a named temporary renamed to the name by a rename that never replaces
//   (FAT has no hard links, but Linux's FAT and Windows rename so);
// - a named temporary renamed to the name once the name is seen to be free
//   (some FUSE filesystems have neither): only a file that appears between
//   that look and the rename is replaced.
// Each named temporary ends in kTemporarySuffix. Tests start further down to
// run the fallbacks where the first one works.
enum class NewFileMethod { kUnnamedFile, kLinkedTemporary, kRenamedTemporary, kCheckedRename };

// A folder that files are saved into. On Linux it is held open, and the
// folders below it are opened from it one name at a time, never through a
// symbolic link: a link planted in place of a folder cannot send a save
// elsewhere, and a folder swapped for a link after it was opened is not the
// one the save goes to.
class SaveFolder {
 public:
  // The folder `path`, made with its parents where they are missing. Links on
  // the way to it are followed: whoever names a folder names where it leads.
  // Throws FileError ("Cannot create folder \"<path>\": ...").
  static SaveFolder Make(const std::filesystem::path& path);
  // The folder `name` in this one (one name, neither "." nor ".."), made when
  // missing. A symbolic link in its place (a junction, on Windows) is refused
  // with FolderIsLinkError wherever it leads; anything else that is not a
  // folder with FileError ("Cannot create folder ...").
  SaveFolder Sub(const std::filesystem::path& name) const;
  // Sub for each name of `relative` in turn ("5/7": the folder 7 in 5).
  SaveFolder Below(const std::filesystem::path& relative) const;
  // Whether anything (a file, a folder, a link, even one that leads nowhere)
  // has `name` in this folder.
  bool Has(const std::filesystem::path& name) const;
  // Removes the temporaries that saves into this folder left behind when
  // they were cut short (a process killed while writing): the files whose
  // names end in kTemporarySuffix that no process is writing any more. A
  // save holds a lock on its temporary for as long as the temporary has its
  // name (on Windows the system keeps a file that is open from being
  // removed), so a save under way in another process is left alone. Returns
  // how many were removed; what cannot be looked at is passed over.
  std::size_t RemoveLeftovers() const;

  const std::filesystem::path& path() const { return path_; }
  // Whether Sub made this folder just now (so that it holds nothing yet).
  bool made() const { return made_; }

  SaveFolder(SaveFolder&& other) noexcept;
  SaveFolder& operator=(SaveFolder&& other) noexcept;
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;
  ~SaveFolder();

 private:
  SaveFolder(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  friend class AppendingFile;
  friend void SaveFileAtomically(const SaveFolder& folder, const std::filesystem::path& name, BytePieces pieces);
  friend void SaveNewFileAtomically(const SaveFolder& folder, const std::filesystem::path& name, BytePieces pieces,
                                    NewFileMethod first);

  std::filesystem::path path_;
  int fd_ = -1;  // the open folder, where the system has descriptors for folders
  bool made_ = false;
};

// A file of a SaveFolder that is added to, held open: made when missing, a
// link in its place refused. What each Append adds has reached the system
// when it returns (any process that reads the file next reads it).
class AppendingFile {
 public:
  // Throws FileError ("Cannot create file ...").
  AppendingFile(const SaveFolder& folder, const std::filesystem::path& name);
  ~AppendingFile();
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;
  // Throws FileError ("Stream write error in ...").
  void Append(BytePieces pieces);

 private:
  std::filesystem::path shown_;
  int fd_ = -1;                // where files are plain descriptors
  std::FILE* file_ = nullptr;  // elsewhere
};

// A folder below a SaveFolder is a symbolic link (or a junction). Its text
// names the folder.
class FolderIsLinkError : public FileError {
 public:
  explicit FolderIsLinkError(const std::filesystem::path& folder);
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// How the temporaries of a save end their names, and whether `name` is one.
inline constexpr char kTemporarySuffix[] = ".quarrimo-tmp";
bool IsTemporaryName(const std::filesystem::path& name);

// Writes the bytes to a temporary file beside `path` and renames it into
// place, so a failed save never leaves a half-written file under the final
// name and never spoils a file that was there before. A replaced regular file
// passes its permission bits on to the new one; a symbolic link is replaced
// itself, never written through. Where the system has unnamed files (Linux),
// the temporary is one until it is whole, so a process killed while writing
// leaves nothing behind; elsewhere it leaves a temporary that the next save
// into the folder with RemoveLeftovers removes. Throws FileError with
// "Cannot create file \"<path>\": ..." or
// "Stream write error in \"<path>\": ...".
void SaveFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void SaveFileAtomically(const std::filesystem::path& path, BytePieces pieces);
// The same as `name` in `folder`.
void SaveFileAtomically(const SaveFolder& folder, const std::filesystem::path& name, BytePieces pieces);

// Creates `path` with the bytes only if nothing has that name yet, and only
// once every byte is written: the name never shows a partial file, and a file
// that appears meanwhile is not overwritten (but see kCheckedRename). Throws
// FileExistsError ("\"<path>\" exists; use --force to overwrite it") when the
// name is taken, FileError as SaveFileAtomically does otherwise.
void SaveNewFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void SaveNewFileAtomically(const std::filesystem::path& path, BytePieces pieces);
// The same by the methods from `first` on (NewFileMethod), and as `name` in
// `folder`.
void SaveNewFileAtomically(const std::filesystem::path& path, BytePieces pieces, NewFileMethod first);
void SaveNewFileAtomically(const SaveFolder& folder, const std::filesystem::path& name, BytePieces pieces,
                           NewFileMethod first = NewFileMethod::kUnnamedFile);

}  // namespace quarrimo
