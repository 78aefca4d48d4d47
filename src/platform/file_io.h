// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform's file routines, as the core needs them. Failures throw
// FileError carrying the system's own text.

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

// Writes the bytes to a temporary file beside `path` and renames it into
// place, so a failed save never leaves a half-written file under the final
// name and never spoils a file that was there before. A replaced regular file
// passes its permission bits on to the new one. Where the system has unnamed
// files (Linux), the temporary is one until it is whole, so a process killed
// while writing leaves nothing behind. Throws FileError with
// "Cannot create file \"<path>\": ..." or
// "Stream write error in \"<path>\": ...".
void SaveFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void SaveFileAtomically(const std::filesystem::path& path, BytePieces pieces);

// Creates `path` with the bytes only if nothing has that name yet, and only
// once every byte is written: the name never shows a partial file, and a file
// that appears meanwhile is never overwritten. Throws FileExistsError
// ("\"<path>\" exists; use --force to overwrite it") when the name is taken,
// FileError as SaveFileAtomically does otherwise.
void SaveNewFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void SaveNewFileAtomically(const std::filesystem::path& path, BytePieces pieces);

// How SaveNewFileAtomically creates the file, best first; each falls back to
// the next where the system or the filesystem cannot do it:
// - an unnamed file in the folder, linked under its name once written (Linux);
// - a named temporary, hard-linked under the name and then removed;
// - the file itself, created exclusively and written in place (a partial file
//   is visible while it is written; it is removed if writing fails).
// Tests start further down to run the fallbacks where the first one works.
enum class NewFileMethod { kUnnamedFile, kLinkedTemporary, kExclusiveCreate };
void SaveNewFileAtomically(const std::filesystem::path& path, BytePieces pieces, NewFileMethod first);

}  // namespace quarrimo
