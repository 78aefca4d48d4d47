// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/chromium_cache.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/bytes.h"

namespace quarrimo::chromium_cache {
namespace {

constexpr std::uint64_t kInitialMagic = 0xfcfb6d1ba7725c30ULL;
constexpr std::uint64_t kFinalMagic = 0xf4fa6f45970d41d8ULL;
constexpr std::uint64_t kHeaderSize = 24;  // 20 bytes of fields, padded to 8
constexpr std::uint64_t kEofSize = 24;
constexpr std::uint64_t kKeyShaSize = 32;
constexpr std::uint32_t kEofHasCrc32 = 1u << 0;
constexpr std::uint32_t kEofHasKeySha256 = 1u << 1;
constexpr std::uint32_t kResponseTruncated = 1u << 12;  // the download was cut off
// Callers check that `b` holds the field.
std::uint32_t U32At(const Bytes& b, std::size_t at) { return LoadLe32(b.data() + at); }
std::uint64_t U64At(const Bytes& b, std::size_t at) { return LoadLe64(b.data() + at); }

struct Eof {
  std::uint32_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t stream_size = 0;
};

std::optional<Eof> ReadEof(const ReadOnlyFile& file, std::uint64_t at) {
  const auto b = file.ReadAt(at, kEofSize);
  if (!b || U64At(*b, 0) != kFinalMagic) return std::nullopt;
  return Eof{U32At(*b, 8), U32At(*b, 12), U32At(*b, 16)};
}

// Most keys are URLs of a few hundred bytes: one read of this much fetches
// the header and the key together.
constexpr std::size_t kFirstRead = 4096;

// The key length from the header, when the header is an entry's and the
// file can hold the key and both EOF records.
std::optional<std::uint32_t> KeyLength(const Bytes& head, std::uint64_t file_size, const Limits& limits) {
  if (head.size() < kHeaderSize || U64At(head, 0) != kInitialMagic) return std::nullopt;
  const std::uint32_t key_length = U32At(head, 12);
  if (key_length == 0 || key_length > limits.cache_key_bytes) return std::nullopt;
  if (file_size < kHeaderSize + key_length + 2 * kEofSize) return std::nullopt;
  return key_length;
}

std::optional<Bytes> ReadHead(const ReadOnlyFile& file) {
  return file.ReadAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kFirstRead)));
}

// The raw headers inside the pickled response info: the status line and the
// header lines, each ending in NUL, the whole ending in an empty line.
std::string_view RawHeaders(const Bytes& info) {
  const std::string_view text(reinterpret_cast<const char*>(info.data()), info.size());
  const std::size_t start = text.find("HTTP/", 8);  // after the pickle size and the flags
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find(std::string_view("\0\0", 2), start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool HasSparseCompanion(const std::filesystem::path& entry_path) {
  std::string name = entry_path.filename().string();
  name.back() = 's';
  std::error_code ec;
  return std::filesystem::exists(entry_path.parent_path() / name, ec);
}

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

}  // namespace

std::vector<std::filesystem::path> CacheDirs(const std::filesystem::path& root) {
  return ExistingFolders(root, {"", "Cache_Data", std::filesystem::path("Cache") / "Cache_Data", "Cache"},
                         {std::filesystem::path("Cache") / "Cache_Data", "Cache", "Cache_Data"});
}

bool IsEntryFileName(std::string_view name) {
  return name.size() == 18 && name.substr(16) == "_0" && IsHexName(name.substr(0, 16), /*lower_case_only=*/true);
}

std::string UrlOfKey(std::string_view key) {
  const std::size_t space = key.rfind(' ');
  if (space != std::string_view::npos) key = key.substr(space + 1);
  const std::size_t sep = key.find("://");
  if (sep == std::string_view::npos) return std::string(key);
  std::size_t start = sep;
  while (start > 0 && IsSchemeChar(key[start - 1])) --start;
  // "_dk_" and the like end in "_", which no scheme holds, so the scan stops there.
  return std::string(key.substr(start));
}

std::optional<std::string> ReadUrl(const ReadOnlyFile& file, const Limits& limits) {
  const auto head = ReadHead(file);
  if (!head) return std::nullopt;
  const auto key_length = KeyLength(*head, file.size(), limits);
  if (!key_length) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(head->data());
  if (kHeaderSize + *key_length <= head->size()) return UrlOfKey(std::string_view(text + kHeaderSize, *key_length));
  const auto key = file.ReadAt(kHeaderSize, *key_length);
  if (!key) return std::nullopt;
  return UrlOfKey(std::string_view(reinterpret_cast<const char*>(key->data()), key->size()));
}

std::optional<StoredResponse> ReadResponse(const ReadOnlyFile& file, const std::filesystem::path& entry_path,
                                           const Limits& limits) {
  const auto head = file.ReadAt(0, kHeaderSize);
  const auto key_length = head ? KeyLength(*head, file.size(), limits) : std::nullopt;
  if (!key_length) return std::nullopt;
  const std::uint64_t size = file.size();
  const auto eof0 = ReadEof(file, size - kEofSize);
  if (!eof0 || eof0->stream_size > limits.cache_response_info_bytes) return std::nullopt;
  const std::uint64_t body_offset = kHeaderSize + *key_length;
  const std::uint64_t tail = (eof0->flags & kEofHasKeySha256 ? kKeyShaSize : 0) + eof0->stream_size + kEofSize;
  if (size < body_offset + kEofSize + tail) return std::nullopt;
  const std::uint64_t stream0_at = size - tail;
  const std::uint64_t eof1_at = stream0_at - kEofSize;
  // Stream 1's own size field is not kept up to date; its EOF record's place is.
  const auto eof1 = ReadEof(file, eof1_at);
  const auto info = file.ReadAt(stream0_at, eof0->stream_size);
  if (!eof1 || !info) return std::nullopt;

  StoredResponse r;
  r.head = ParseResponseHead(RawHeaders(*info));
  r.body_offset = body_offset;
  r.body_size = eof1_at - body_offset;
  if (eof1->flags & kEofHasCrc32) r.body_crc32 = eof1->crc32;
  const bool truncated = info->size() >= 8 && (U32At(*info, 4) & kResponseTruncated) != 0;
  r.whole = !truncated && !HasSparseCompanion(entry_path);
  return r;
}

}  // namespace quarrimo::chromium_cache
