// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a movie's items are saved in its output folder, and how one is
// saved: the file name each item gets (its line, made safe and unique in the
// folder), and what happens to a file that is already there. Both front ends
// save through this, so the command line's -o and the window's saving of
// every item lay the files out the same way.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "extract/problem_codes.h"
#include "platform/bytes.h"
#include "platform/file_io.h"

namespace quarrimo {

// Returns `name` when it is not in `used`, else the name with "-2", "-3"...
// before the extension of its last part ("5/1a21.JPG" → "5/1a21-2.JPG");
// records the result in `used`.
std::string UniqueName(std::set<std::string>& used, const std::string& name);

// `name` as one file or folder name that stays inside its folder and names
// the same file on every system. Names taken from outside (a movie's file
// name, a line) may be empty, ".", "..", hold a separator ('/' or '\\') or a
// NUL, end in dots or spaces (which Windows drops), or be a name Windows
// reserves for a device whatever its extension ("CON", "nul.txt", "COM1",
// "LPT9.bmp"...). Such a name gets a safe replacement: an empty one "_",
// separators, NULs and the dots and spaces that end it each turned to "_"
// (".." is "__", "a." is "a_"), a device name behind a leading "_" ("_CON",
// "_nul.txt"). Any other name is returned as it is.
std::string SafeName(std::string_view name);

// The file names of one movie's items, in the order they are saved.
class ItemFiles {
 public:
  // The file an item with this line is saved as, relative to the movie's
  // folder: the line, each of its "/"-separated parts made safe (the items of
  // an embedded movie go into its "<id>/" subfolder), unique among the names
  // given before.
  std::string NameFor(std::string_view line);

 private:
  std::set<std::string> used_;
};

// What saving does with a file that already has the item's name.
enum class ExistingFile {
  kRefuse,   // leave it; the item is not saved, a problem of that item (kItemFileExists)
  kReplace,  // replace it (--force)
  kSkip,     // leave it and say nothing, as a resumed run does (--skip-existing)
};

enum class SavedItem { kWritten, kSkipped };

// The folder one movie's items are saved into, and the folders below it
// that its items' names need (an embedded movie's "5/"): each is opened from
// the one above without following links, so that nothing is ever written
// outside it, and is cleared of the temporaries that an earlier save cut
// short left there (SaveFolder::RemoveLeftovers) when it is first used.
class ItemFolder {
 public:
  explicit ItemFolder(SaveFolder folder);

  // Saves the item's bytes as `name` (as ItemFiles gives it, "5/3.MP3"),
  // making the folders it needs, with the existing-file policy. `pieces`
  // gives the bytes; it is called only when they are to be written, so an
  // item made at saving time is not made for nothing. A refused file throws
  // ProblemError (kItemFileExists, its path in `file`), a folder on the way
  // that is a link ProblemError (kFolderIsLink, the folder in `file`), and so
  // does a failure to write the file or a folder on the way (kDiskFull,
  // kReadOnly, else kItemWriteFailed, with the system's reason). A movie saved (a name
  // ending in ".swf" in any case) is first entered in the folder's record of
  // saved movies (kSavedMoviesRecord), so that a later search of the folder
  // for movies passes over it.
  SavedItem Save(std::string_view name, ExistingFile existing,
                 const std::function<std::span<const ByteView>()>& pieces);

  const std::filesystem::path& path() const { return root_.path(); }

 private:
  const SaveFolder& FolderFor(const std::filesystem::path& relative);
  const SaveFolder& Open(const std::filesystem::path& relative);
  void RecordSavedMovie(const std::filesystem::path& relative);
  SavedItem SaveOrThrow(const std::filesystem::path& relative, const std::filesystem::path& file,
                        ExistingFile existing, const std::function<std::span<const ByteView>()>& pieces);

  SaveFolder root_;
  std::map<std::filesystem::path, SaveFolder> open_;  // folders below the root, by their path from it
  std::set<std::filesystem::path> cleaned_;           // those cleared of leftovers
  std::unique_ptr<AppendingFile> record_;             // kSavedMoviesRecord, once a movie is saved
};

// The record, in the folder that a movie's items were saved into (-o's
// folder for the movie, the window's chosen folder), of the files saved
// under it that are movies (embedded movies, in full mode): their paths
// relative to it ("5.SWF", "5/7.SWF"), one a line, '/' between names. A
// search for movies (ScanMovies) leaves them out, so that extracting into
// the folder that is searched never makes inputs of its own output.
inline constexpr char kSavedMoviesRecord[] = ".quarrimo-saved-movies";

// The paths that `folder`'s record holds (none without one); a record beyond
// `most_bytes` is not ours to read and names none.
std::set<std::filesystem::path> SavedMovies(const std::filesystem::path& folder, std::uint64_t most_bytes);

// The problem of a file or folder that could not be written, by the kind of
// the system's failure (`reason`: its own words).
Problem SaveProblem(const std::filesystem::path& file, FileFailure failure, std::string reason);

// Whether a problem of saving leaves nothing else to save into that place
// (a full disk, a read-only file system).
inline bool EndsSaving(const Problem& problem) {
  return problem.code == SaveCode::kDiskFull || problem.code == SaveCode::kReadOnly;
}

}  // namespace quarrimo
