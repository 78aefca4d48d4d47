// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/firefox_cache.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "platform/bytes.h"

namespace quarrimo::firefox_cache {
namespace {

constexpr std::uint64_t kChunkSize = 256 * 1024;  // one 16-bit hash per chunk of the body
constexpr std::uint64_t kTailRead = 8192;
// Callers check that `b` holds the field.
std::uint32_t U32BeAt(const Bytes& b, std::size_t at) { return LoadBe32(b.data() + at); }

struct Metadata {
  std::uint64_t offset = 0;  // where the body ends and the metadata begins
  std::string key;
  std::string elements;  // name NUL value NUL ...
};

std::optional<Metadata> ReadMetadata(const ReadOnlyFile& file, const Limits& limits) {
  // The metadata of most entries is a few hundred bytes: one read from the
  // end usually holds all of it, the offset included.
  const std::uint64_t size = file.size();
  if (size < 4) return std::nullopt;
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, kTailRead);
  auto tail = file.ReadAt(size - tail_size, static_cast<std::size_t>(tail_size));
  if (!tail) return std::nullopt;
  Metadata m;
  m.offset = U32BeAt(*tail, tail->size() - 4);
  if (m.offset >= size - 4 || size - 4 - m.offset > limits.cache_metadata_bytes) return std::nullopt;
  const std::uint64_t metadata_size = size - 4 - m.offset;
  std::optional<Bytes> bytes;
  if (metadata_size + 4 <= tail->size()) {
    bytes = Bytes(tail->end() - static_cast<std::ptrdiff_t>(metadata_size + 4), tail->end() - 4);
  } else {
    bytes = file.ReadAt(m.offset, static_cast<std::size_t>(metadata_size));
    if (!bytes) return std::nullopt;
  }

  const std::uint64_t hashes = (m.offset + kChunkSize - 1) / kChunkSize;
  const std::uint64_t header_at = 4 + 2 * hashes;
  if (bytes->size() < header_at + 28) return std::nullopt;
  const std::uint32_t version = U32BeAt(*bytes, header_at);
  // Versions 1 to 4 are the ones met in the field (version 4, written by
  // Firefox ESR 153, keeps the header of 2 and 3 and ends the elements with
  // four more bytes). An unknown version may lay its fields out anew.
  if (version < 1 || version > 4) return std::nullopt;
  const std::uint64_t header_size = version == 1 ? 28 : 32;  // version 2 added the flags
  const std::uint64_t key_size = U32BeAt(*bytes, header_at + 24);
  const std::uint64_t key_at = header_at + header_size;
  if (bytes->size() < key_at + key_size + 1 || (*bytes)[key_at + key_size] != 0) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(bytes->data());
  m.key.assign(text + key_at, key_size);
  m.elements.assign(text + key_at + key_size + 1, bytes->size() - (key_at + key_size + 1));
  return m;
}

// The value of one metadata element; empty when it is absent.
std::string_view Element(std::string_view elements, std::string_view name) {
  std::size_t pos = 0;
  while (pos < elements.size()) {
    const std::size_t name_end = elements.find('\0', pos);
    if (name_end == std::string_view::npos) break;
    const std::size_t value_end = elements.find('\0', name_end + 1);
    if (value_end == std::string_view::npos) break;
    if (elements.substr(pos, name_end - pos) == name) return elements.substr(name_end + 1, value_end - name_end - 1);
    pos = value_end + 1;
  }
  return {};
}

// "1;12345,javascript/moz-bytecode": the body ends at 12345 and compiled
// script follows it up to the metadata.
std::optional<std::uint64_t> AltDataOffset(std::string_view info) {
  const std::size_t semi = info.find(';');
  const std::size_t comma = info.find(',');
  if (semi == std::string_view::npos || comma == std::string_view::npos || comma < semi) return std::nullopt;
  std::uint64_t offset = 0;
  const std::string_view digits = info.substr(semi + 1, comma - semi - 1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), offset);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return offset;
}

}  // namespace

std::vector<std::filesystem::path> CacheDirs(const std::filesystem::path& root) {
  const std::filesystem::path entries = std::filesystem::path("cache2") / "entries";
  return ExistingFolders(root, {"", "entries", entries}, {entries});
}

bool IsEntryFileName(std::string_view name) {
  return name.size() == 40 && IsHexName(name, /*lower_case_only=*/false);
}

std::optional<std::string> UrlOfKey(std::string_view key) {
  // Each tag is one letter and its value up to the next lone comma (a comma
  // inside a value is doubled); the ":" tag holds the URL, to the end.
  std::size_t pos = 0;
  while (pos < key.size()) {
    if (key[pos] == ':') return std::string(key.substr(pos + 1));
    ++pos;
    while (pos < key.size()) {
      if (key[pos] == ',') {
        if (pos + 1 < key.size() && key[pos + 1] == ',') {
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      ++pos;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReadUrl(const ReadOnlyFile& file, const Limits& limits) {
  const auto m = ReadMetadata(file, limits);
  if (!m) return std::nullopt;
  return UrlOfKey(m->key);
}

std::optional<StoredResponse> ReadResponse(const ReadOnlyFile& file, const std::filesystem::path&,
                                           const Limits& limits) {
  const auto m = ReadMetadata(file, limits);
  if (!m) return std::nullopt;
  StoredResponse r;
  r.head = ParseResponseHead(Element(m->elements, "response-head"));
  r.body_offset = 0;
  r.body_size = m->offset;
  const std::string_view alt = Element(m->elements, "alt-data");
  if (!alt.empty()) {
    const auto end = AltDataOffset(alt);
    if (!end || *end > m->offset) return std::nullopt;
    r.body_size = *end;
  }
  return r;
}

}  // namespace quarrimo::firefox_cache
