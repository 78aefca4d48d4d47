// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser-cache component: a synchronous walk over the web browsers'
// download caches that raises entry_found once per cache entry with
// the entry's local file name.
//
// On Windows the walk reads WinInet's URL cache. Elsewhere it reads the disk
// caches of the Chromium-family browsers and of Firefox. Their entry files
// have hashed names, so the body of every cached response whose URL names a
// SWF file is copied into a folder of ours under the URL's file name, and
// that copy is what the entry reports.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/limits.h"

namespace quarrimo {

class BrowserCache {
 public:
  struct Entry {
    std::string local_file;  // full path of the cached copy on disk; empty when there is none
    std::string source_url;  // the URL the browser fetched; empty when the entry could not be read
  };
  // Raised once per entry; setting `cancel` ends the walk after this entry.
  std::function<void(const Entry& entry, bool& cancel)> entry_found;

  // Where the walk looks for browser caches and where it keeps the copies of
  // cached movies (not used on Windows, where WinInet knows its own cache).
  struct Locations {
    // A root may be a browser's folder holding profiles (~/.cache/chromium),
    // a profile folder, or a cache folder itself.
    std::vector<std::filesystem::path> chromium_roots;
    std::vector<std::filesystem::path> firefox_roots;
    std::filesystem::path copy_folder;  // ours alone: the walk writes and prunes copies here
  };
  // The usual places under $XDG_CACHE_HOME (else $HOME/.cache); empty lists
  // when neither is set.
  static Locations DefaultLocations();
  Locations locations = DefaultLocations();
  // How much of an entry the walk reads (on Windows: WinInet's entry info).
  Limits limits;

  // Walks the caches; a missing or unreadable cache simply yields nothing.
  void EnumerateCacheEntries(int group = 0);
};

}  // namespace quarrimo
