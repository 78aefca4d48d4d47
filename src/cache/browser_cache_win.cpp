// The walk over WinInet's URL cache (Windows only).

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <vector>

#include "cache/browser_cache.h"

namespace quarrimo {
namespace {

using FindFirstFn = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, GROUPID, LPINTERNET_CACHE_ENTRY_INFOA, LPDWORD, LPVOID,
                                    LPDWORD, LPVOID);
using FindNextFn = BOOL(WINAPI*)(HANDLE, LPINTERNET_CACHE_ENTRY_INFOA, LPDWORD, LPVOID, LPDWORD, LPVOID);
using FindCloseFn = BOOL(WINAPI*)(HANDLE);

// Normal, sticky, cookie, history and offline-tracking entries; not the
// stable, sparse or OCX ones.
constexpr DWORD kFilter = NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY | COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY |
                          TRACK_OFFLINE_CACHE_ENTRY | TRACK_ONLINE_CACHE_ENTRY;

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class WinInet {
 public:
  WinInet() {
    // Only from the system folder: a wininet.dll beside a movie must not be loaded.
    module_ = LoadLibraryExW(L"wininet.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module_) return;
    find_first = Lookup<FindFirstFn>(module_, "FindFirstUrlCacheEntryExA");
    find_next = Lookup<FindNextFn>(module_, "FindNextUrlCacheEntryExA");
    find_close = Lookup<FindCloseFn>(module_, "FindCloseUrlCache");
  }
  ~WinInet() {
    if (module_) FreeLibrary(module_);
  }
  WinInet(const WinInet&) = delete;
  WinInet& operator=(const WinInet&) = delete;

  bool available() const { return find_first && find_next && find_close; }

  FindFirstFn find_first = nullptr;
  FindNextFn find_next = nullptr;
  FindCloseFn find_close = nullptr;

 private:
  HMODULE module_ = nullptr;
};

// A buffer for one entry record, aligned for INTERNET_CACHE_ENTRY_INFOA.
class EntryBuffer {
 public:
  // An entry's record holds its URL, file name and headers: far less than
  // `most` (Limits::cache_entry_info_bytes).
  explicit EntryBuffer(DWORD most) : most_(most) { Resize(4096); }
  INTERNET_CACHE_ENTRY_INFOA* info() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(words_.data()); }
  DWORD* size() { return &size_; }
  DWORD capacity() const { return static_cast<DWORD>(words_.size() * sizeof(std::uint64_t)); }
  // After ERROR_INSUFFICIENT_BUFFER WinInet has put the size it needs into size().
  bool Grow() {
    if (size_ <= capacity() || size_ > most_) return false;
    Resize(size_);
    return true;
  }
  void Reset() { size_ = capacity(); }

 private:
  void Resize(DWORD bytes) {
    words_.assign((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    size_ = capacity();
  }
  std::vector<std::uint64_t> words_;
  DWORD size_ = 0;
  DWORD most_;
};

BrowserCache::Entry EntryOf(const INTERNET_CACHE_ENTRY_INFOA& info) {
  BrowserCache::Entry entry;
  if (info.lpszLocalFileName) entry.LocalFileName = info.lpszLocalFileName;
  if (info.lpszSourceUrlName) entry.SourceUrl = info.lpszSourceUrlName;
  return entry;
}

}  // namespace

BrowserCache::Locations BrowserCache::DefaultLocations() { return {}; }

void BrowserCache::EnumerateCacheEntries(int group) {
  if (!OnEntry) return;
  const auto on_entry = OnEntry;  // a handler may change the component while it runs
  WinInet wininet;
  if (!wininet.available()) return;

  EntryBuffer buffer(static_cast<DWORD>(Limits_.cache_entry_info_bytes));
  HANDLE find = nullptr;
  while (true) {
    buffer.Reset();
    find = wininet.find_first(nullptr, 0, kFilter, static_cast<GROUPID>(group), buffer.info(), buffer.size(), nullptr,
                              nullptr, nullptr);
    if (find || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !buffer.Grow()) break;
  }
  if (!find) return;  // an empty cache, or no cache at all

  struct Closer {
    FindCloseFn close;
    HANDLE handle;
    ~Closer() { close(handle); }  // also when the handler throws
  } closer{wininet.find_close, find};

  while (true) {
    bool cancel = false;
    on_entry(EntryOf(*buffer.info()), cancel);
    if (cancel) return;
    bool fetched = false;
    while (true) {
      buffer.Reset();
      fetched = wininet.find_next(find, buffer.info(), buffer.size(), nullptr, nullptr, nullptr) != FALSE;
      if (fetched || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !buffer.Grow()) break;
    }
    if (!fetched) return;  // the end of the cache, or an entry that cannot be fetched
  }
}

}  // namespace quarrimo
