// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a file with stdio, the name handed to the system whole: as bytes on
// Linux, as UTF-16 on Windows (std::fopen would pass it through the ANSI code
// page there and lose every character outside it).

#include <cstdio>
#include <filesystem>

namespace quarrimo {

// `mode` is one of fopen's binary modes: "rb", "wb", "ab", or "wbx" to create
// a new file only (failing with errno EEXIST when the name is taken). Returns
// nullptr with errno set on failure.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

}  // namespace quarrimo
