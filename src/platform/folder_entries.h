// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the system knows of a folder's entries beyond their names, where the
// systems differ: what a path leads to (so that a walk meets each folder
// once, whatever links and mounts lead to it), whether an entry is a link,
// and a rename that never replaces.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace quarrimo {

// One file or folder of the system, however many paths lead to it: the
// device (a volume's serial number on Windows) and its number there.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// What `path` leads to, links followed; nothing when the system cannot say.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// Whether `path` itself is a symbolic link, or on Windows a junction or a
// mount point (the reparse points that lead elsewhere; a cloud file's
// placeholder is none).
bool IsLink(const std::filesystem::path& path);

// Renames `from` to `to` only when nothing has that name: no error, or the
// system's (std::errc::file_exists when the name is taken; another where the
// filesystem cannot rename so).
std::error_code RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quarrimo
