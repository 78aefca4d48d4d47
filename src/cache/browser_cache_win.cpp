// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over WinInet's URL cache (Windows only), through the wide
// functions: the ANSI ones lose every character of a name outside the code
// page. The names are handed on as UTF-8.

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cache/browser_cache.h"

namespace quarrimo {
namespace {

using FindFirstExFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, GROUPID, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD, LPVOID,
                                      LPDWORD, LPVOID);
using FindNextExFn = BOOL(WINAPI*)(HANDLE, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD, LPVOID, LPDWORD, LPVOID);
using FindFirstFn = HANDLE(WINAPI*)(LPCWSTR, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD);
using FindNextFn = BOOL(WINAPI*)(HANDLE, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD);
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
    find_first_ex = Lookup<FindFirstExFn>(module_, "FindFirstUrlCacheEntryExW");
    find_next_ex = Lookup<FindNextExFn>(module_, "FindNextUrlCacheEntryExW");
    find_first = Lookup<FindFirstFn>(module_, "FindFirstUrlCacheEntryW");
    find_next = Lookup<FindNextFn>(module_, "FindNextUrlCacheEntryW");
    find_close = Lookup<FindCloseFn>(module_, "FindCloseUrlCache");
  }
  ~WinInet() {
    if (module_) FreeLibrary(module_);
  }
  WinInet(const WinInet&) = delete;
  WinInet& operator=(const WinInet&) = delete;

  bool has_ex() const { return find_first_ex && find_next_ex && find_close; }
  bool has_plain() const { return find_first && find_next && find_close; }

  FindFirstExFn find_first_ex = nullptr;
  FindNextExFn find_next_ex = nullptr;
  FindFirstFn find_first = nullptr;
  FindNextFn find_next = nullptr;
  FindCloseFn find_close = nullptr;

 private:
  HMODULE module_ = nullptr;
};

// A buffer for one entry record, aligned for INTERNET_CACHE_ENTRY_INFOW.
class EntryBuffer {
 public:
  // An entry's record holds its URL, file name and headers: far less than
  // `most` (Limits::cache_entry_info_bytes).
  explicit EntryBuffer(DWORD most) : most_(most) { Resize(4096); }
  INTERNET_CACHE_ENTRY_INFOW* info() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(words_.data()); }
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

std::string Utf8(const wchar_t* wide) {
  if (wide == nullptr) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string text(static_cast<std::size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
  return text;
}

BrowserCache::Entry EntryOf(const INTERNET_CACHE_ENTRY_INFOW& info) {
  return BrowserCache::Entry{Utf8(info.lpszLocalFileName), Utf8(info.lpszSourceUrlName)};
}

// Calls `fetch` (a find-first or find-next) until it returns, growing the
// buffer while WinInet says it is too small.
template <typename Fetch>
auto FetchEntry(EntryBuffer& buffer, Fetch fetch) {
  while (true) {
    buffer.Reset();
    const auto result = fetch();
    if (result || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !buffer.Grow()) return result;
  }
}

}  // namespace

BrowserCache::Locations BrowserCache::DefaultLocations() { return {}; }

void BrowserCache::EnumerateCacheEntries(int group) {
  if (!entry_found) return;
  const auto on_entry = entry_found;  // a handler may change the component while it runs
  WinInet wininet;
  if (!wininet.has_ex() && !wininet.has_plain()) return;

  EntryBuffer buffer(static_cast<DWORD>(limits.cache_entry_info_bytes));
  // The extended walk filters the kinds of entries and knows groups; where it
  // finds nothing (or is missing: Wine has it as a stub that finds nothing)
  // the plain walk of the URL cache, in group 0 only, is the one left.
  bool extended = false;
  HANDLE find = nullptr;
  if (wininet.has_ex()) {
    find = FetchEntry(buffer, [&] {
      return wininet.find_first_ex(nullptr, 0, kFilter, static_cast<GROUPID>(group), buffer.info(), buffer.size(),
                                   nullptr, nullptr, nullptr);
    });
    extended = find != nullptr;
  }
  if (!find && group == 0 && wininet.has_plain())
    find = FetchEntry(buffer, [&] { return wininet.find_first(nullptr, buffer.info(), buffer.size()); });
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
    const BOOL fetched = FetchEntry(buffer, [&] {
      return extended ? wininet.find_next_ex(find, buffer.info(), buffer.size(), nullptr, nullptr, nullptr)
                      : wininet.find_next(find, buffer.info(), buffer.size());
    });
    if (!fetched) return;  // the end of the cache, or an entry that cannot be fetched
  }
}

}  // namespace quarrimo
