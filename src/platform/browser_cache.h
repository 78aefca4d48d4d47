#pragma once
// Our stand-in for the browser-cache component: a synchronous walk over the
// web browsers' download caches that raises OnEntry once per cache entry with
// the entry's local file name.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarrimo {

class BrowserCache {
 public:
  struct Entry {
    std::string LocalFileName;  // full path of the cached copy on disk; empty when there is none
  };
  // Raised once per entry; setting `cancel` ends the walk after this entry.
  std::function<void(const Entry& entry, bool& cancel)> OnEntry;

  // Walks the caches; a missing or unreadable cache simply yields nothing.
  void EnumerateCacheEntries(int group = 0);
};

}  // namespace quarrimo
