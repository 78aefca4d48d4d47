// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/open_file.h"

namespace quarrimo {

// Passes the path's native bytes to fopen without any conversion.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace quarrimo
