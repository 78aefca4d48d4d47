// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/item_files.h"

#include <algorithm>
#include <array>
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

namespace {

SavedItem SaveOrThrow(const fs::path& file, ExistingFile existing,
                      const std::function<std::span<const ByteView>()>& pieces) {
  const auto taken = [&]() -> SavedItem {
    if (existing == ExistingFile::kSkip) return SavedItem::kSkipped;
    Problem problem(SaveCode::kItemFileExists);
    problem.file = Utf8FromPath(file);
    throw ProblemError(std::move(problem));
  };
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  // A name that is taken is known before the bytes are made; a file that
  // appears while they are written is refused as the file is created.
  if (existing != ExistingFile::kReplace) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return taken();
  }
  const std::span<const ByteView> bytes = pieces();
  if (existing == ExistingFile::kReplace) {
    SaveFileAtomically(file, bytes);
    return SavedItem::kWritten;
  }
  try {
    SaveNewFileAtomically(file, bytes);
  } catch (const FileExistsError&) {
    return taken();
  }
  return SavedItem::kWritten;
}

}  // namespace

SavedItem SaveItemFile(const fs::path& file, ExistingFile existing,
                       const std::function<std::span<const ByteView>()>& pieces) {
  try {
    return SaveOrThrow(file, existing, pieces);
  } catch (const FileError& e) {
    throw ProblemError(SaveProblem(file, e.failure(), e.reason().empty() ? e.what() : e.reason()));
  } catch (const fs::filesystem_error& e) {
    // A folder on the way that cannot be made: the reason says why.
    throw ProblemError(SaveProblem(file, FileFailureOf(e.code()), e.code().message()));
  }
}

}  // namespace quarrimo
