// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder of ours that holds readable copies of cached movies. Browsers
// name their entry files after hashes; a copy carries the URL's own file
// name, made safe, so the cache list can show it and open it.
//
// A small manifest remembers which cache file each copy came from and in
// which version, so a walk copies only what changed, keeps the name a movie
// got the first time, and removes copies whose entries have left the caches.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "cache/browser_cache_file.h"
#include "platform/limits.h"

namespace quarrimo {

// A file name for the copy of a movie whose URL ends in `segment` (already
// percent-decoded, ending in ".swf" in any case): one path component with no
// separators, no "..", no control characters, no leading dot, valid UTF-8,
// at most about a hundred bytes, ending in ".swf" or ".SWF" so that the
// cache list's filter accepts it.
std::string CopyNameFor(std::string_view segment);

// True for a name that CopyNameFor could have made: a single safe component.
bool IsSafeCopyName(std::string_view name);

class CopyStore {
 public:
  explicit CopyStore(std::filesystem::path folder, const Limits& limits = Limits{});

  // The copy already made from this version of `source` for this URL, if it
  // is still there; the copy is kept by the end of the walk.
  std::optional<std::filesystem::path> Current(const std::filesystem::path& source, const FileStamp& stamp,
                                               std::string_view url);

  // Saves `body` as the copy of `source` and returns its path. The name comes
  // from `segment`, with "~2", "~3"... before the extension when another
  // source holds that name. Throws FileError when the folder cannot be
  // written.
  std::filesystem::path Put(const std::filesystem::path& source, const FileStamp& stamp, std::string_view url,
                            std::string_view segment, std::span<const std::uint8_t> body);

  // Ends a walk. After a complete walk the copies of sources not met are
  // deleted; a cancelled walk keeps them, as it has not seen every entry.
  // Writes the manifest when it changed; never throws.
  void Finish(bool complete);

 private:
  struct Record {
    FileStamp stamp;
    std::string name;
    std::string url;
  };
  void Load();
  std::string UniqueName(const std::string& source, std::string_view segment);

  std::filesystem::path folder_;
  Limits limits_;
  std::map<std::string, Record> records_;  // by source path
  std::set<std::string> seen_;
  bool dirty_ = false;
};

}  // namespace quarrimo
