// SPDX-License-Identifier: GPL-3.0-or-later
// The marker normally sits beside the executable. An installed copy lives in a
// folder the user cannot write to; there the marker moves to the per-user
// config folder, and the first-run test looks in the same place, so that such
// a copy neither fails at every close nor rewrites the menu entry at every
// start. Root can write to that folder, but it belongs to the package
// manager: a file left there outlives the package's removal, so an installed
// copy keeps its marker per user for root too.
//
// A new marker is written with "\n" line ends on every platform (the Windows
// profile routines read them too); an existing file keeps its own line ends
// and its permissions (SaveFileAtomically passes them on).

#include "shell/settings_marker.h"

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <system_error>

#include "platform/file_io.h"
#include "platform/folder_entries.h"
#include "platform/user_dirs.h"
#include "platform/utf8_path.h"
#include "shell/context_menu.h"
#include "shell/ini_text.h"
#include "shell/system_reason.h"

namespace quarrimo {
namespace fs = std::filesystem;
namespace {

constexpr char kMarkerName[] = "setting.ini";

// Asking the permission bits is not enough: they do not stop root, and they
// do not show read-only mounts or pseudo file systems. Making a new entry
// does, and creating a folder is exclusive and portable, so it can never
// clobber a file that happens to carry the probe's name.
bool FolderTakesNewEntries(const fs::path& dir) {
  std::random_device random;
  const fs::path probe = dir / (".setting.ini." + std::to_string(random()) + ".probe");
  std::error_code ec;
  if (!fs::create_directory(probe, ec)) return false;
  fs::remove(probe, ec);
  return true;
}

std::string ReadMarker(const fs::path& path, const Limits& limits) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw std::system_error(ec);
  if (size > limits.marker_bytes) throw ShellError("the file is larger than " + std::to_string(limits.marker_bytes) + " bytes");
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void UpdateMarker(const fs::path& path, const Limits& limits) {
  std::error_code ec;
  if (!fs::is_directory(path.parent_path(), ec)) CreateUserFolder(path.parent_path());
  // A link in the marker's place is not ours: whoever can write the folder
  // beside the program could aim it at any file the user can write, or read.
  // It is replaced by a marker of our own, its target neither read nor
  // written (the new file is renamed over the link itself).
  const bool link = IsLink(path);
  const std::string old_text = link ? std::string() : ReadMarker(path, limits);
  const std::string text = SetIniValue(old_text, "setting", "ver", "1.0");
  SaveFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

fs::path SettingsMarkerPath(const fs::path& exe_path, const fs::path& installed_programs) {
  fs::path dir = exe_path.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  const bool installed = fs::equivalent(dir, installed_programs, ec);
  if (!installed && FolderTakesNewEntries(dir)) return dir / kMarkerName;
  try {
    return UserConfigDir() / "quarrimo" / kMarkerName;
  } catch (const std::exception&) {
    // No per-user folder either: the write will fail and say where it tried.
    return dir / kMarkerName;
  }
}

fs::path SettingsMarkerPath(const fs::path& exe_path) { return SettingsMarkerPath(exe_path, QUARRIMO_INSTALL_BINDIR); }

bool SettingsMarkerExists(const fs::path& exe_path) {
  std::error_code ec;
  return fs::exists(SettingsMarkerPath(exe_path), ec);
}

void WriteSettingsMarker(const fs::path& exe_path, const Limits& limits) {
  const fs::path path = SettingsMarkerPath(exe_path);
  try {
    UpdateMarker(path, limits);
  } catch (const std::exception& e) {
    throw ShellError("Unable to write to " + Utf8FromPath(path), SystemReason(e));
  }
}

}  // namespace quarrimo
