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

namespace {

// The length of the valid UTF-8 character at the start of `s` (1 to 4), 0
// when it is none: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8CharacterLength(std::string_view s) {
  const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // The bounds check comes first, so a character cut off at the end of the text is rejected
  // without reading past it.
  const auto follows = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  // Needs a non-empty `s`; the loop in EscapedIfNotUtf8 ensures that.
  const unsigned char b = byte(0);
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) return follows(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!follows(1) || !follows(2)) return 0;
    // E0 followed by less than A0 is overlong; ED followed by A0 or more is a surrogate.
    if ((b == 0xE0 && byte(1) < 0xA0) || (b == 0xED && byte(1) >= 0xA0)) return 0;
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!follows(1) || !follows(2) || !follows(3)) return 0;
    // F0 followed by less than 90 is overlong; F4 followed by 90 or more lies past U+10FFFF.
    if ((b == 0xF0 && byte(1) < 0x90) || (b == 0xF4 && byte(1) >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

// The high half of the byte comes first: 0x1B is written \x1b.
void AppendHex(std::string& out, unsigned char b) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 0xF];
}

}  // namespace

// Builds the escaped text in one pass while noting whether any byte was invalid. The bytes 61 FF
// 5C come out as a\xff\\.
std::optional<std::string> EscapedIfNotUtf8(std::string_view bytes) {
  std::string escaped;
  bool valid = true;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8CharacterLength(bytes.substr(i));
    if (length == 0) {
      valid = false;
      AppendHex(escaped, static_cast<unsigned char>(bytes[i]));
      // Only one byte is skipped, so a valid character right after a bad byte is still recognised.
      ++i;
      continue;
    }
    // Doubled so that a real backslash cannot be mistaken for the start of an escape.
    if (bytes[i] == '\\') escaped += '\\';
    escaped.append(bytes.substr(i, length));
    i += length;
  }
  // Valid text gives nothing even if it holds backslashes; the doubled copy is dropped.
  if (valid) return std::nullopt;
  return escaped;
}

std::string ShownPath(const std::filesystem::path& path) {
  std::string text = Utf8FromPath(path);
  if constexpr (std::filesystem::path::preferred_separator == '\\') return text;
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (b < 0x20 || b == 0x7F) {
      AppendHex(shown, b);
    } else {
      // Bytes from 0x80 up also land here, so multi-byte characters stay whole.
      shown += c;
    }
  }
  return shown;
}

// Picks the shortest form, with the top bits in the lead byte and six bits in each byte after it.
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace quarrimo
