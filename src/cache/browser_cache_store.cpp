// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/browser_cache_store.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "platform/file_io.h"

namespace quarrimo {
namespace {

constexpr std::size_t kMaxStemBytes = 100;
const char* const kManifestName = ".copies";  // a leading dot: no copy can take this name

bool IsReserved(unsigned char c) {
  // Separators of every platform, the cache list's own split characters, and
  // the characters Windows forbids, so a copy's name means the same anywhere.
  return c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
         c == '<' || c == '>' || c == '|';
}

// Length of the valid UTF-8 sequence at s[i], or 0 when there is none.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) return 1;
  if (c >= 0xc2 && c <= 0xdf) n = 2, cp = c & 0x1fu;
  else if (c >= 0xe0 && c <= 0xef) n = 3, cp = c & 0x0fu;
  else if (c >= 0xf0 && c <= 0xf4) n = 4, cp = c & 0x07u;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3fu);
  }
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  const bool invalid = (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff;
  return (overlong || invalid) ? 0 : n;
}

// The stem made safe: reserved bytes and broken UTF-8 become "_", dot runs
// and dots at either end become "_", and the length is bounded on a
// character boundary.
std::string SafeStem(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t n = Utf8Length(raw, i);
    const bool bad = n == 0 || (n == 1 && IsReserved(static_cast<unsigned char>(raw[i])));
    const std::size_t take = n == 0 ? 1 : n;
    if (out.size() + (bad ? 1 : take) > kMaxStemBytes) break;
    if (bad) out += '_';
    else out.append(raw.substr(i, take));
    i += take;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  // No dot may stay beside another one, nor at the start (a hidden file) or
  // the end (it would meet the extension's dot): a run of dots becomes one
  // "_", and so does a dot at either end.
  std::string safe;
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] != '.') {
      safe += out[i++];
      continue;
    }
    std::size_t run = 0;
    while (i + run < out.size() && out[i + run] == '.') ++run;
    safe += (run > 1 || i == 0 || i + run == out.size()) ? '_' : '.';
    i += run;
  }
  return safe.empty() ? std::string("movie") : safe;
}

std::string WithSuffix(std::string_view name, int n) {
  const std::size_t dot = name.size() - 4;  // every copy name ends in a four-byte extension
  return std::string(name.substr(0, dot)) + "~" + std::to_string(n) + std::string(name.substr(dot));
}

template <typename T>
bool ParseNumber(std::string_view s, T& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

std::vector<std::string_view> Split(std::string_view line, char sep) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = line.find(sep, pos);
    parts.push_back(line.substr(pos, at - pos));
    if (at == std::string_view::npos) break;
    pos = at + 1;
  }
  return parts;
}

bool FitsManifest(std::string_view field) { return field.find_first_of("\t\n\r") == std::string_view::npos; }

}  // namespace

std::string CopyNameFor(std::string_view segment) {
  std::string_view stem = segment;
  std::string ext = ".swf";
  if (segment.size() >= 4) {
    stem = segment.substr(0, segment.size() - 4);
    // The list shows what contains ".swf" or ".SWF"; a mixed-case extension
    // would hide a movie the browser did fetch as one.
    if (segment.substr(segment.size() - 4) == ".SWF") ext = ".SWF";
  }
  return SafeStem(stem) + ext;
}

bool IsSafeCopyName(std::string_view name) {
  if (name.size() < 5 || name.size() > 255 || name.front() == '.' || name.find("..") != std::string_view::npos)
    return false;
  for (char c : name)
    if (IsReserved(static_cast<unsigned char>(c))) return false;
  return true;
}

CopyStore::CopyStore(std::filesystem::path folder, const Limits& limits)
    : folder_(std::move(folder)), limits_(limits) {
  Load();
}

void CopyStore::Load() {
  if (folder_.empty()) return;  // no folder of ours: nothing is ever copied
  const std::filesystem::path manifest = folder_ / kManifestName;
  std::error_code ec;
  const auto size = std::filesystem::file_size(manifest, ec);
  if (ec || size > limits_.copy_manifest_bytes) return;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(manifest);
  } catch (const FileError&) {
    return;  // no manifest: every movie is copied afresh
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::string_view line : Split(text, '\n')) {
    const auto f = Split(line, '\t');
    Record r;
    if (f.size() != 6 || f[0].empty() || !ParseNumber(f[1], r.stamp.size) || !ParseNumber(f[2], r.stamp.mtime_ns) ||
        !ParseNumber(f[3], r.stamp.inode) || !IsSafeCopyName(f[4]))
      continue;  // the manifest is ours, but never trusted to name a path
    r.name = f[4];
    r.url = f[5];
    records_[std::string(f[0])] = std::move(r);
  }
}

std::optional<std::filesystem::path> CopyStore::Current(const std::filesystem::path& source, const FileStamp& stamp,
                                                        std::string_view url) {
  const auto it = records_.find(source.string());
  if (it == records_.end() || !(it->second.stamp == stamp) || it->second.url != url) return std::nullopt;
  const std::filesystem::path copy = folder_ / it->second.name;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(copy, ec)) return std::nullopt;
  seen_.insert(it->first);
  return copy;
}

std::string CopyStore::UniqueName(const std::string& source, std::string_view segment) {
  // A copy whose cache file has gone gives up its name: a movie the browser
  // fetched again under a new entry keeps the name it had.
  std::set<std::string> taken;
  for (auto it = records_.begin(); it != records_.end();) {
    std::error_code ec;
    if (it->first != source && !std::filesystem::exists(it->first, ec) && !ec) {
      std::filesystem::remove(folder_ / it->second.name, ec);
      it = records_.erase(it);
      dirty_ = true;
      continue;
    }
    if (it->first != source) taken.insert(it->second.name);
    ++it;
  }
  const std::string base = CopyNameFor(segment);
  std::string name = base;
  for (int n = 2; taken.count(name) != 0; ++n) name = WithSuffix(base, n);
  return name;
}

std::filesystem::path CopyStore::Put(const std::filesystem::path& source, const FileStamp& stamp, std::string_view url,
                                     std::string_view segment, std::span<const std::uint8_t> body) {
  if (folder_.empty()) throw FileError("no folder for copies of cached movies");
  std::error_code ec;
  if (std::filesystem::create_directories(folder_, ec) && !ec)
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);  // it mirrors browsing history
  const std::string key = source.string();
  const auto old = records_.find(key);
  const bool same_url = old != records_.end() && old->second.url == url;
  const std::string name = same_url ? old->second.name : UniqueName(key, segment);
  if (!IsSafeCopyName(name)) throw FileError("unsafe copy name \"" + name + "\"");  // our own invariant
  const std::filesystem::path copy = folder_ / name;
  SaveFileAtomically(copy, body);
  if (old != records_.end() && old->second.name != name) std::filesystem::remove(folder_ / old->second.name, ec);
  records_[key] = Record{stamp, name, std::string(url)};
  seen_.insert(key);
  dirty_ = true;
  return copy;
}

void CopyStore::Finish(bool complete) {
  if (complete) {
    for (auto it = records_.begin(); it != records_.end();) {
      if (seen_.count(it->first) != 0) {
        ++it;
        continue;
      }
      std::error_code ec;
      std::filesystem::remove(folder_ / it->second.name, ec);
      it = records_.erase(it);
      dirty_ = true;
    }
  }
  seen_.clear();
  if (!dirty_ || folder_.empty()) return;
  std::string text;
  for (const auto& [source, r] : records_) {
    if (!FitsManifest(source) || !FitsManifest(r.url)) continue;  // such a copy is simply made again next time
    text += source + '\t' + std::to_string(r.stamp.size) + '\t' + std::to_string(r.stamp.mtime_ns) + '\t' +
            std::to_string(r.stamp.inode) + '\t' + r.name + '\t' + r.url + '\n';
  }
  try {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    SaveFileAtomically(folder_ / kManifestName,
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    dirty_ = false;
  } catch (const std::exception&) {
    // Without a manifest the next walk copies the movies again; nothing is lost.
  }
}

}  // namespace quarrimo
