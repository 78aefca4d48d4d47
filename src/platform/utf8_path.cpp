// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/utf8_path.h"

namespace quarrimo {

// char8_t strings are UTF-8 by the standard's own word, so the path type
// converts them as such wherever it is wide; where it is made of bytes it
// takes them unchanged.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace quarrimo
