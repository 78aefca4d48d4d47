// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "setting.ini": its existence marks that the program has been closed normally
// at least once.

#include <filesystem>

#include "platform/limits.h"

namespace quarrimo {

// Where the marker is (or would be written) for the executable `exe_path`:
// beside it, except for a copy in `installed_programs` (the folder this build
// installs its programs to) or in a folder that takes no new files, whose
// marker is in the per-user config folder.
std::filesystem::path SettingsMarkerPath(const std::filesystem::path& exe_path,
                                         const std::filesystem::path& installed_programs);
std::filesystem::path SettingsMarkerPath(const std::filesystem::path& exe_path);
bool SettingsMarkerExists(const std::filesystem::path& exe_path);
// Writes section "setting", key "ver", value "1.0"; other contents are kept.
// Written as a new file renamed into place: a link in the marker's place is
// replaced, never followed. Throws ShellError ("Unable to write to %s" and the system's reason) on
// failure.
void WriteSettingsMarker(const std::filesystem::path& exe_path, const Limits& limits = Limits{});

}  // namespace quarrimo
