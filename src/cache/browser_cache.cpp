// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over the browsers' disk caches (everywhere but Windows).

#include "cache/browser_cache.h"

#include <zlib.h>

#include <cstdlib>
#include <set>
#include <system_error>

#include "cache/browser_cache_file.h"
#include "cache/browser_cache_http.h"
#include "cache/browser_cache_store.h"
#include "cache/chromium_cache.h"
#include "platform/file_io.h"
#include "cache/firefox_cache.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

// How one browser family's cache is found and read.
struct Reader {
  // Maps one configured root to the directories to scan; a root may yield several, and VisitDir
  // drops those already walked.
  std::vector<fs::path> (*cache_dirs)(const fs::path& root);
  // Judges by the bare file name, so files that are no entries are passed over without being
  // opened.
  bool (*is_entry_file_name)(std::string_view name);
  std::optional<std::string> (*read_url)(const ReadOnlyFile& file, const Limits& limits);
  std::optional<StoredResponse> (*read_response)(const ReadOnlyFile& file, const fs::path& entry_path,
                                                 const Limits& limits);
};

// The members are filled by position, so the order here must follow the fields of Reader.
const Reader kChromium{chromium_cache::CacheDirs, chromium_cache::IsEntryFileName, chromium_cache::ReadUrl,
                       chromium_cache::ReadResponse};
const Reader kFirefox{firefox_cache::CacheDirs, firefox_cache::IsEntryFileName, firefox_cache::ReadUrl,
                      firefox_cache::ReadResponse};

// Runs at least once even for empty data: that single pass has length zero and leaves the CRC at
// its initial value of 0.
std::uint32_t Crc32(const std::vector<std::uint8_t>& data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::size_t pos = 0;
  do {  // zlib counts in 32-bit units
    // Pieces of at most 1 GiB keep the cast to uInt from truncating: a body of 2.5 GiB takes three
    // passes of 1, 1 and 0.5 GiB.
    const std::size_t n = std::min<std::size_t>(data.size() - pos, 1u << 30);
    crc = crc32(crc, data.data() + pos, static_cast<uInt>(n));
    pos += n;
  } while (pos < data.size());
  return static_cast<std::uint32_t>(crc);
}

// The movie a stored response holds, decoded, when the cache holds all of it.
std::optional<std::vector<std::uint8_t>> MovieBody(const ReadOnlyFile& file, const StoredResponse& r,
                                                   const Limits& limits) {
  // One limit serves twice: it bounds the stored size before anything is read, and it is handed to
  // DecodeBody for the decoded size, since a small compressed body can expand greatly.
  const auto most = static_cast<std::size_t>(limits.cached_movie_bytes);
  // 206 is Partial Content: a successful status, but the body is only a range of the movie.
  const bool ok_status = r.head.status >= 200 && r.head.status < 300 && r.head.status != 206;
  if (!r.whole || !ok_status || r.body_size > most) return std::nullopt;
  // An interrupted download keeps its head: the length sent tells what is missing.
  if (r.head.content_length && *r.head.content_length != r.body_size) return std::nullopt;
  auto stored = file.ReadAt(r.body_offset, static_cast<std::size_t>(r.body_size));
  // The checksum is compared with the bytes as stored, so this must come before decoding. An entry
  // that carries no checksum skips the comparison.
  if (!stored || (r.body_crc32 && Crc32(*stored) != *r.body_crc32)) return std::nullopt;
  auto body = DecodeBody(std::move(*stored), r.head.content_encoding, most);
  if (!body || !LooksLikeSwf(*body)) return std::nullopt;
  return body;
}

// Keeps references to the locations, limits and handler it is given, so they must outlive it.
class Walk {
 public:
  Walk(const BrowserCache::Locations& where, const Limits& limits,
       const std::function<void(const BrowserCache::Entry&, bool&)>& on_entry)
      : where_(where), limits_(limits), on_entry_(on_entry), store_(where.copy_folder, limits) {}

  void Run() {
    // Becomes true only when both browser families were walked without a cancel; a cancel among
    // the Chromium roots also skips Firefox. Finish is told the outcome on every path, including
    // when an exception passes through.
    bool complete = false;
    try {
      complete = VisitAll(where_.chromium_roots, kChromium) && VisitAll(where_.firefox_roots, kFirefox);
    } catch (...) {
      store_.Finish(false);
      throw;
    }
    store_.Finish(complete);
  }

 private:
  // False once the handler has cancelled the walk.
  bool VisitAll(const std::vector<fs::path>& roots, const Reader& reader) {
    for (const fs::path& root : roots)
      for (const fs::path& dir : reader.cache_dirs(root))
        if (!VisitDir(dir, reader)) return false;
    return true;
  }

  bool VisitDir(const fs::path& dir, const Reader& reader) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(dir, ec);
    // Roots can overlap or be links to one another, so directories are compared by resolved path,
    // across both families. A repeat or an unresolvable path returns true, because false would end
    // the whole walk.
    if (ec || !visited_.insert(canonical.string()).second) return true;
    // The error_code forms do not report file system errors by exception: a directory that cannot
    // be opened or read further just ends its own loop, and the walk goes on with the next.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!reader.is_entry_file_name(it->path().filename().native())) continue;
      bool cancel = false;
      // Each entry is reported, even one that could not be opened or holds no movie; the handler
      // can set cancel to stop before the next.
      on_entry_(Examine(it->path(), reader), cancel);
      if (cancel) return false;
    }
    return true;
  }

  // Works from cheap to costly: open the file, read its URL, test the name in it, and only then
  // look for or make a copy. Whichever step fails, the entry returned keeps what was learned so
  // far.
  BrowserCache::Entry Examine(const fs::path& path, const Reader& reader) {
    BrowserCache::Entry entry{path.string(), {}};
    const auto file = ReadOnlyFile::Open(path);
    if (!file) return entry;
    entry.source_url = reader.read_url(*file, limits_).value_or("");
    const std::string segment = LastPathSegment(entry.source_url);
    if (!NamesSwfFile(segment)) return entry;
    if (auto copy = CopyOf(*file, path, reader, entry.source_url, segment)) entry.local_file = copy->string();
    return entry;
  }

  std::optional<fs::path> CopyOf(const ReadOnlyFile& file, const fs::path& path, const Reader& reader,
                                 const std::string& url, const std::string& segment) {
    if (where_.copy_folder.empty()) return std::nullopt;
    // A copy the store still holds for this path, stamp and URL spares reading and decoding the
    // body again.
    if (auto current = store_.Current(path, file.stamp(), url)) return current;
    const auto response = reader.read_response(file, path, limits_);
    if (!response) return std::nullopt;
    const auto body = MovieBody(file, *response, limits_);
    // A browser rewriting the entry while we read it may have mixed two versions.
    if (!body || !file.Unchanged()) return std::nullopt;
    try {
      // Only FileError is absorbed here; any other exception reaches Run, which finishes the store
      // as incomplete and rethrows.
      return store_.Put(path, file.stamp(), url, segment, *body);
    } catch (const FileError&) {
      return std::nullopt;  // our folder cannot be written: the entry keeps its own path
    }
  }

  const BrowserCache::Locations& where_;
  const Limits& limits_;
  const std::function<void(const BrowserCache::Entry&, bool&)>& on_entry_;
  CopyStore store_;
  std::set<std::string> visited_;
};

fs::path UserCacheHome() {
  // A relative or empty value is ignored: with XDG_CACHE_HOME=cache and HOME=/home/u the result is
  // /home/u/.cache.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / ".cache";
  return {};
}

}  // namespace

BrowserCache::Locations BrowserCache::DefaultLocations() {
  Locations where;
  const fs::path cache = UserCacheHome();
  // Without a cache home there are no roots to walk, and the empty copy_folder turns copying off.
  if (cache.empty()) return where;
  for (const char* browser : {"chromium", "google-chrome", "google-chrome-beta", "google-chrome-unstable",
                              "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser-Beta",
                              "BraveSoftware/Brave-Browser-Nightly", "microsoft-edge", "microsoft-edge-beta",
                              "microsoft-edge-dev"})
    where.chromium_roots.push_back(cache / browser);
  where.firefox_roots.push_back(cache / "mozilla" / "firefox");
  // HOME is tested again because the cache home may have come from XDG_CACHE_HOME alone. These
  // sandbox paths hang off HOME, whatever XDG_CACHE_HOME says.
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    // Firefox as a snap or a flatpak keeps its cache inside its own sandbox.
    where.firefox_roots.push_back(fs::path(home) / "snap/firefox/common/.cache/mozilla/firefox");
    where.firefox_roots.push_back(fs::path(home) / ".var/app/org.mozilla.firefox/cache/mozilla/firefox");
  }
  where.copy_folder = cache / "quarrimo" / "browser-cache";
  return where;
}

void BrowserCache::EnumerateCacheEntries(int) {
  if (!entry_found) return;
  // Copies: a handler may change the component's settings while it runs.
  const auto on_entry = entry_found;
  // These locals also give Walk's references something that lives until Run returns.
  const Locations where = locations;
  const Limits walk_limits = limits;
  Walk(where, walk_limits, on_entry).Run();
}

}  // namespace quarrimo
