// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ini_text.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quarrimo {
namespace {

// Changes one value in INI text held in memory. SetIniValue splits the text into lines that keep
// body and line end apart, walks to the section's header, then swaps one line's body, inserts a
// line or appends a new section. Joining the untouched pieces gives back their exact bytes. The
// lines are views, so the source text and a replacement string must stay alive until Join has
// copied them.
struct Line {
  std::string_view body;
  std::string_view end;  // "\n", "\r\n", or empty for a last line without one
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    // A '\r' belongs to the line end only right before '\n': "a=1\r\n" splits into "a=1" and
    // "\r\n", while a lone '\r' stays in the body.
    const std::size_t body_end = (nl > 0 && text[nl - 1] == '\r') ? nl - 1 : nl;
    lines.push_back({text.substr(0, body_end), text.substr(body_end, nl + 1 - body_end)});
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::optional<std::string_view> SectionName(std::string_view body) {
  body = Trim(body);
  if (body.empty() || body.front() != '[') return std::nullopt;
  const std::size_t close = body.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the first ']' is ignored, so "[ setting ] x" still names "setting".
  return Trim(body.substr(1, close - 1));
}

std::optional<std::string_view> KeyName(std::string_view body) {
  body = Trim(body);
  if (body.empty() || body.front() == ';' || body.front() == '#') return std::nullopt;
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(body.substr(0, eq));
}

// A byte-order mark belongs to the file, not to its first line's name.
std::string_view WithoutBom(std::string_view body, std::size_t index) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  return (index == 0 && body.substr(0, kBom.size()) == kBom) ? body.substr(kBom.size()) : body;
}

std::string Join(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    out += line.body;
    out += line.end;
  }
  return out;
}

}  // namespace

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
  std::vector<Line> lines = SplitLines(text);
  const std::string_view nl = (!lines.empty() && !lines.front().end.empty()) ? lines.front().end : "\n";
  const std::string entry = std::string(key) + "=" + std::string(value);

  std::size_t header = 0;
  while (header < lines.size()) {
    const auto name = SectionName(WithoutBom(lines[header].body, header));
    if (name && SameName(*name, section)) break;
    ++header;
  }
  if (header == lines.size()) {
    std::string out(text);
    // A last line without a line end gets one first; otherwise the new header would be glued to
    // it.
    if (!out.empty() && out.back() != '\n') out += nl;
    return out + "[" + std::string(section) + "]" + std::string(nl) + entry + std::string(nl);
  }

  std::size_t last_entry = header;  // new keys go after the last non-blank line of the section
  // Stopping at the next header keeps a key of the same name in a later section untouched. Within
  // the section only the first match changes.
  for (std::size_t i = header + 1; i < lines.size() && !SectionName(lines[i].body); ++i) {
    if (const auto name = KeyName(lines[i].body); name && SameName(*name, key)) {
      lines[i].body = entry;  // `entry` outlives the join below
      return Join(lines);
    }
    if (!Trim(lines[i].body).empty()) last_entry = i;
  }
  // The same care for a header or entry that ends the text: "[setting]" becomes
  // "[setting]\nver=1.0\n", not one run-on line.
  if (lines[last_entry].end.empty()) lines[last_entry].end = nl;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last_entry) + 1, Line{entry, nl});
  return Join(lines);
}

}  // namespace quarrimo
