// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names cross our code as UTF-8 strings (the command line's arguments,
// the JSON, the messages, the cache entries) and reach the system as its own
// path type: bytes on Linux, UTF-16 on Windows, never the ANSI code page.
// These two convert at that edge; on Linux they pass the bytes through as
// they are, also names that are not valid UTF-8.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarrimo {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The bytes escaped when they are not valid UTF-8, nothing when they are:
// each byte that is not part of a valid UTF-8 character as \xHH (lower-case
// hex), a backslash as \\, everything else as it is. A Linux file name may
// hold any byte but '/' and NUL; in JSON, whose strings are Unicode, the
// escaped form names the file where the plain one cannot.
std::optional<std::string> EscapedIfNotUtf8(std::string_view bytes);

// The path as one field of a line of text: a tab, a line end or any other
// control character written \t, \n, \r or \xHH, and a backslash \\, so
// that a name never splits its line or its columns. Where the backslash is
// the separator (Windows), names hold neither, and the path is as it is.
std::string ShownPath(const std::filesystem::path& path);

// `c`, a Unicode scalar value, appended to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace quarrimo
