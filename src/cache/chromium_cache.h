// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk cache of the Chromium-family browsers (Chromium, Chrome, Brave,
// Edge) in its "simple" form, the one they use on Linux. Each entry is a file
// named after a hash of its key, "<16 hex digits>_0", laid out as
//   header (24 bytes: magic, version, key length, key hash), the key,
//   stream 1 (the response body), an EOF record (24 bytes),
//   stream 0 (the response info: flags, times, the raw headers),
//   an optional SHA-256 of the key (32 bytes), a final EOF record
//   (24 bytes: magic, flags, CRC-32 of the stream, stream 0's size).
// Ranges of a range-request entry live in a separate "<hash>_s" file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/browser_cache_file.h"
#include "cache/browser_cache_http.h"
#include "platform/limits.h"

namespace quarrimo::chromium_cache {

// The folders under `root` that hold entry files: `root` itself and the
// usual "<profile>/Cache/Cache_Data" layouts below it, those that exist.
std::vector<std::filesystem::path> CacheDirs(const std::filesystem::path& root);

bool IsEntryFileName(std::string_view name);

// The URL that the entry's key names, reading only the header and the key;
// nullopt when the file is no entry we can read.
std::optional<std::string> ReadUrl(const ReadOnlyFile& file, const Limits& limits = Limits{});

// The URL taken from a key: newer browsers prefix it with flags and the
// top-frame and frame sites ("1/0/_dk_https://a.com https://a.com https://cdn/x.swf").
std::string UrlOfKey(std::string_view key);

// The stored response: its head from stream 0 and where stream 1 lies.
// `entry_path` lets it notice a sparse companion file.
std::optional<StoredResponse> ReadResponse(const ReadOnlyFile& file, const std::filesystem::path& entry_path,
                                           const Limits& limits = Limits{});

}  // namespace quarrimo::chromium_cache
