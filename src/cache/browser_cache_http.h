// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the browser caches have in common: HTTP responses stored as received
// (status line, headers, the body still in its content coding) under the
// URL that fetched them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarrimo {

struct ResponseHead {
  int status = 0;                               // 0 when the status line could not be read
  std::string content_encoding;                 // lower case, as listed ("" for none)
  std::optional<std::uint64_t> content_length;  // as sent, i.e. of the coded body
};

// Reads a status line and header lines; lines may end in NUL (Chromium),
// CR LF (Firefox) or LF. Unknown or malformed header lines are passed over.
ResponseHead ParseResponseHead(std::string_view text);

// A response as a cache entry stores it: the head and where the body lies in
// the entry file.
struct StoredResponse {
  ResponseHead head;
  std::uint64_t body_offset = 0;
  std::uint64_t body_size = 0;
  std::optional<std::uint32_t> body_crc32;  // when the cache recorded one
  bool whole = true;                        // false for an interrupted or range-only entry
};

// Undoes the content codings we can decode (identity, gzip, deflate, in the
// order they were applied); nullopt for any other coding, for damaged data
// and for output beyond `max_output` bytes.
std::optional<std::vector<std::uint8_t>> DecodeBody(std::vector<std::uint8_t> stored,
                                                    std::string_view content_encoding, std::size_t max_output);

// The last segment of the URL's path, percent-decoded (so it may hold any
// byte, "/" and ".." included); empty when the path ends in "/" or is empty.
std::string LastPathSegment(std::string_view url);

// True for a name ending in ".swf" in any letter case.
bool NamesSwfFile(std::string_view name);

// True for a non-empty name of hex digits alone, as the caches name their
// entry files after hashes: lower case only where `lower_case_only`.
bool IsHexName(std::string_view name, bool lower_case_only);

// The folders that exist among `root` joined with each of `at_root`, and
// every subfolder of `root` (a profile) joined with each of `in_profiles`, in
// that order.
std::vector<std::filesystem::path> ExistingFolders(const std::filesystem::path& root,
                                                   std::initializer_list<std::filesystem::path> at_root,
                                                   std::initializer_list<std::filesystem::path> in_profiles);

// True for bytes that begin with a SWF signature ("FWS", "CWS" or "ZWS").
bool LooksLikeSwf(std::span<const std::uint8_t> body);

}  // namespace quarrimo
