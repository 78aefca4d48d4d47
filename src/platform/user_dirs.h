// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-user folders where the program keeps what it cannot keep beside its
// executable: the file-manager entries (data) and, for an installed copy, the
// settings marker (config).

#include <filesystem>

namespace quarrimo {

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or relative.
std::filesystem::path UserDataDir();
// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or relative;
// %APPDATA% on Windows.
std::filesystem::path UserConfigDir();

// Creates `dir` with its missing parents; the folders made here are private
// to the user (0700), as the base-directory convention asks. Throws
// std::filesystem::filesystem_error.
void CreateUserFolder(const std::filesystem::path& dir);

}  // namespace quarrimo
