// SPDX-License-Identifier: GPL-3.0-or-later
// The IE-cache finder against WinInet's own URL cache: entries committed
// with WinInet's API come back from the walk, each once, with the local file
// and URL WinInet gave them, as UTF-8, and a movie found there opens.

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cache/browser_cache.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "movie_fixture.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "recording_front_end.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const std::wstring& wide) { return Utf8FromPath(fs::path(wide)); }

struct Committed {
  std::string url;         // UTF-8
  fs::path local;          // the file WinInet made for it
  bool movie = false;
};

// Commits `body` under `url` the way a browser does: WinInet names a file in
// its cache folder, the body is written there, the entry is committed.
Committed Commit(const std::wstring& url, const std::wstring& extension, const test::Bytes& body, bool movie) {
  wchar_t local[MAX_PATH] = {};
  if (!CreateUrlCacheEntryW(url.c_str(), 0, extension.c_str(), local, 0))
    throw std::runtime_error("CreateUrlCacheEntryW failed: " + std::to_string(GetLastError()));
  SaveFileAtomically(fs::path(local), std::span<const std::uint8_t>(body));
  const FILETIME none{};
  static const wchar_t kHeaders[] = L"HTTP/1.1 200 OK\r\n\r\n";
  if (!CommitUrlCacheEntryW(url.c_str(), local, none, none, NORMAL_CACHE_ENTRY, const_cast<wchar_t*>(kHeaders),
                            static_cast<DWORD>(wcslen(kHeaders)), nullptr, nullptr))
    throw std::runtime_error("CommitUrlCacheEntryW failed: " + std::to_string(GetLastError()));
  return Committed{Utf8(url), fs::path(local), movie};
}

class WinInetCache : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::wstring& url : urls_) DeleteUrlCacheEntryW(url.c_str());
  }
  Committed Add(const std::wstring& url, const std::wstring& extension, const test::Bytes& body, bool movie) {
    urls_.push_back(url);
    return Commit(url, extension, body, movie);
  }
  std::vector<std::wstring> urls_;
};

TEST_F(WinInetCache, WalkReportsEveryCommittedEntryOnceAndItsMoviesOpen) {
  // A host of its own, so that other entries of the cache are told apart.
  const std::wstring host = L"http://quarrimo-cache-test.example/";
  const test::Bytes movie = test::OneSoundMovie();
  const test::Bytes picture = {0xFF, 0xD8, 0xFF, 0xD9};
  struct Case {
    std::wstring path, extension;
    bool movie;
  };
  const Case cases[] = {
      {L"games/intro.swf", L"swf", true},
      {L"GAMES/LOUD.SWF", L"SWF", true},
      {L"with blanks/my movie.swf", L"swf", true},
      {L"影片/测试.swf", L"swf", true},
      {L"pictures/photo.jpg", L"jpg", false},
  };
  std::map<std::string, Committed> expected;
  for (const Case& c : cases) {
    Committed committed = Add(host + c.path, c.extension, c.movie ? movie : picture, c.movie);
    expected.emplace(committed.url, committed);
  }

  BrowserCache finder;
  std::map<std::string, std::vector<std::string>> found;  // URL -> every local file reported for it
  finder.entry_found = [&](const BrowserCache::Entry& entry, bool&) {
    if (entry.source_url.rfind(Utf8(host), 0) == 0) found[entry.source_url].push_back(entry.local_file);
  };
  finder.EnumerateCacheEntries(0);

  ASSERT_EQ(found.size(), expected.size());
  for (const auto& [url, committed] : expected) {
    SCOPED_TRACE(url);
    ASSERT_EQ(found.count(url), 1u);
    ASSERT_EQ(found[url].size(), 1u);
    const fs::path local = PathFromUtf8(found[url][0]);
    EXPECT_TRUE(fs::equivalent(local, committed.local));
    if (!committed.movie) continue;
    Catalogue catalogue;
    test::RecordingFrontEnd ui;
    SwfExtractor extractor(catalogue, ui);
    EXPECT_TRUE(extractor.ExtractSwf(local));
    EXPECT_EQ(ui.lines, std::vector<std::string>{"3.MP3"});
  }
}

TEST_F(WinInetCache, CancelEndsTheWalkAtOnce) {
  const std::wstring host = L"http://quarrimo-cancel-test.example/";
  for (const wchar_t* name : {L"a.swf", L"b.swf", L"c.swf"}) Add(host + name, L"swf", test::OneSoundMovie(), true);
  BrowserCache finder;
  int calls = 0;
  finder.entry_found = [&](const BrowserCache::Entry&, bool& cancel) {
    ++calls;
    cancel = true;
  };
  finder.EnumerateCacheEntries(0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quarrimo
