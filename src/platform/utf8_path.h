// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names cross our code as UTF-8 strings (the command line's arguments,
// the JSON, the messages, the cache entries) and reach the system as its own
// path type: bytes on Linux, UTF-16 on Windows, never the ANSI code page.
// These two convert at that edge; on Linux they pass the bytes through as
// they are, also names that are not valid UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace quarrimo {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace quarrimo
