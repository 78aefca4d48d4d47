// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Firefox's disk cache ("cache2"). Each entry is a file in cache2/entries
// named after the SHA-1 of its key (40 hex digits), laid out as
//   the body (as received, in its content coding),
//   the metadata: a 32-bit hash, one 16-bit hash per 256 KiB chunk of the
//   body, a header of big-endian 32-bit fields (version, fetch count, last
//   fetched, last modified, frecency, expiration, key size, and from version
//   2 on flags), the key and a NUL, then NUL-terminated name/value pairs
//   ("response-head", "alt-data", ...) and, from version 4 on, a 32-bit
//   number,
//   and last the metadata's offset as a big-endian 32-bit number.
// The key is a list of comma-separated tags ending in ":" and the URL, e.g.
// "a,:http://host/movie.swf" or "O^userContextId=1,:https://host/movie.swf".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/browser_cache_file.h"
#include "cache/browser_cache_http.h"
#include "platform/limits.h"

namespace quarrimo::firefox_cache {

// The entry folders under `root`: `root` itself when it is one, and the
// "cache2/entries" folders of `root` and of the profiles below it.
std::vector<std::filesystem::path> CacheDirs(const std::filesystem::path& root);

bool IsEntryFileName(std::string_view name);

// The URL of a key; nullopt when the key has no URL tag.
std::optional<std::string> UrlOfKey(std::string_view key);

// The URL that the entry's key names, reading the metadata at the file's end.
std::optional<std::string> ReadUrl(const ReadOnlyFile& file, const Limits& limits = Limits{});

// The stored response: the head from "response-head" and the body before the
// metadata (or before the alternative data a script cache appended).
std::optional<StoredResponse> ReadResponse(const ReadOnlyFile& file, const std::filesystem::path& entry_path,
                                           const Limits& limits = Limits{});

}  // namespace quarrimo::firefox_cache
