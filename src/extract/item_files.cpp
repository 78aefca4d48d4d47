// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/item_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "swf/problem.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

// "-n" before the extension of the name's last part; a part that starts with
// its only dot (".hidden") has no extension.
std::string WithSuffix(const std::string& name, int n) {
  const auto slash = name.rfind('/');
  const std::size_t part = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = name.rfind('.');
  const std::size_t stem = dot == std::string::npos || dot <= part ? name.size() : dot;
  std::string numbered(name, 0, stem);
  numbered += '-';
  numbered += std::to_string(n);
  numbered.append(name, stem);
  return numbered;
}

// The name a movie has: "x.swf" in any case.
bool IsMovieName(const fs::path& name) {
  const std::string text = Utf8FromPath(name);
  constexpr std::string_view kExtension = ".swf";
  if (text.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(), text.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The names Windows keeps for devices in every folder, whatever follows
// them after a dot ("NUL.txt" is NUL) and with trailing spaces ("CON .x").
bool IsReservedOnWindows(std::string_view name) {
  std::string_view base = name.substr(0, std::min(name.find('.'), name.size()));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper;
  for (const char c : base) upper += Upper(c);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end()) return true;
  if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  // COM0–COM9 and LPT0–LPT9, and the superscript digits ¹ ² ³ as Windows reads them.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::string UniqueName(std::set<std::string>& used, const std::string& name) {
  std::string candidate = name;
  for (int n = 2; used.count(candidate) != 0; ++n) candidate = WithSuffix(name, n);
  used.insert(candidate);
  return candidate;
}

std::string SafeName(std::string_view name) {
  std::string safe(name);
  std::replace_if(safe.begin(), safe.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; }, '_');
  if (safe.empty()) return "_";
  if (IsReservedOnWindows(safe)) return "_" + safe;
  // Windows drops the dots and spaces that end a name: "a." would be "a",
  // ".." the parent folder. Each becomes "_", so "." and ".." are "_" and
  // "__", and the name is the same file on every system.
  for (auto it = safe.rbegin(); it != safe.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
  return safe;
}

std::string ItemFiles::NameFor(std::string_view line) {
  std::string name;
  for (std::size_t start = 0;;) {
    const std::size_t slash = line.find('/', start);
    name += SafeName(line.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    name += '/';
    start = slash + 1;
  }
  return UniqueName(used_, name);
}

Problem SaveProblem(const fs::path& file, FileFailure failure, std::string reason) {
  const SaveCode code = failure == FileFailure::kDiskFull   ? SaveCode::kDiskFull
                        : failure == FileFailure::kReadOnly ? SaveCode::kReadOnly
                                                            : SaveCode::kItemWriteFailed;
  Problem problem(code, {}, std::move(reason));
  problem.file = Utf8FromPath(file);
  return problem;
}

ItemFolder::ItemFolder(SaveFolder folder) : root_(std::move(folder)) { root_.RemoveLeftovers(); }

const SaveFolder& ItemFolder::FolderFor(const fs::path& relative) {
  // A few dozen held open: an embedded movie's items follow one another, and
  // a fan-out of them must not take a descriptor per folder.
  constexpr std::size_t kOpenFolders = 64;
  if (open_.size() > kOpenFolders) open_.clear();
  return Open(relative);
}

const SaveFolder& ItemFolder::Open(const fs::path& relative) {
  if (relative.empty()) return root_;
  if (const auto it = open_.find(relative); it != open_.end()) return it->second;
  SaveFolder folder = Open(relative.parent_path()).Sub(relative.filename());
  // A folder made just now holds nothing to clear.
  if (!folder.made() && cleaned_.insert(relative).second) folder.RemoveLeftovers();
  return open_.emplace(relative, std::move(folder)).first->second;
}

SavedItem ItemFolder::Save(std::string_view name, ExistingFile existing,
                           const std::function<std::span<const ByteView>()>& pieces) {
  const fs::path relative = PathFromUtf8(name);
  const fs::path file = root_.path() / relative;
  try {
    return SaveOrThrow(relative, file, existing, pieces);
  } catch (const FileError& e) {
    throw ProblemError(SaveProblem(file, e.failure(), e.reason().empty() ? e.what() : e.reason()));
  } catch (const fs::filesystem_error& e) {
    // A folder on the way that cannot be made: the reason says why.
    throw ProblemError(SaveProblem(file, FileFailureOf(e.code()), e.code().message()));
  }
}

SavedItem ItemFolder::SaveOrThrow(const fs::path& relative, const fs::path& file, ExistingFile existing,
                                  const std::function<std::span<const ByteView>()>& pieces) {
  const auto taken = [&]() -> SavedItem {
    if (existing == ExistingFile::kSkip) return SavedItem::kSkipped;
    Problem problem(SaveCode::kItemFileExists);
    problem.file = Utf8FromPath(file);
    throw ProblemError(std::move(problem));
  };
  const SaveFolder* folder = nullptr;
  try {
    folder = &FolderFor(relative.parent_path());
  } catch (const FolderIsLinkError& e) {
    Problem problem(SaveCode::kFolderIsLink);
    problem.file = Utf8FromPath(e.folder());
    throw ProblemError(std::move(problem));
  }
  const fs::path file_name = relative.filename();
  // A name that is taken is known before the bytes are made; a file that
  // appears while they are written is refused as the file is created.
  if (existing != ExistingFile::kReplace && folder->Has(file_name)) return taken();
  // A name that is taken already was entered by the save that took it (or is
  // not ours), so runs into the same folder do not grow the record.
  if (IsMovieName(file_name) && (existing != ExistingFile::kReplace || !folder->Has(file_name)))
    RecordSavedMovie(relative);
  const std::span<const ByteView> bytes = pieces();
  if (existing == ExistingFile::kReplace) {
    SaveFileAtomically(*folder, file_name, bytes);
    return SavedItem::kWritten;
  }
  try {
    SaveNewFileAtomically(*folder, file_name, bytes);
  } catch (const FileExistsError&) {
    return taken();
  }
  return SavedItem::kWritten;
}

// Entered before the movie is saved: a save cut short then leaves a name
// without a file, never a movie that a later search takes for an input.
void ItemFolder::RecordSavedMovie(const fs::path& relative) {
  const std::u8string generic = relative.generic_u8string();
  const std::string line = std::string(generic.begin(), generic.end()) + "\n";
  const std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
  if (!record_) record_ = std::make_unique<AppendingFile>(root_, kSavedMoviesRecord);
  record_->Append(BytePieces(&piece, 1));
}

std::set<fs::path> SavedMovies(const fs::path& folder, std::uint64_t most_bytes) {
  std::set<fs::path> names;
  const fs::path record = folder / kSavedMoviesRecord;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(record, ec);
  if (!fs::is_regular_file(status) || fs::file_size(record, ec) > most_bytes || ec) return names;
  std::ifstream in(record, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.insert(PathFromUtf8(line).lexically_normal());
  return names;
}

}  // namespace quarrimo
