// SPDX-License-Identifier: GPL-3.0-or-later
// The browser-cache walk over Chromium and Firefox disk caches: which entries
// it reports, which movies it copies and under what names, and that hostile
// or damaged entries never make it write outside its folder or crash.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "browser_cache_entries.h"
#include "cache/browser_cache.h"
#include "cache/browser_cache_http.h"
#include "cache/browser_cache_store.h"
#include "cache/chromium_cache.h"
#include "cache/firefox_cache.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChromiumEntry;
using test::FirefoxEntry;

// The fill byte goes into the colour tag and the 600 raw bytes, so movies with different fills
// have the same length but different contents, and a test can tell whose bytes ended up in a copy.
Bytes Movie(std::uint8_t fill = 0x11) {
  return test::SwfBuilder().Tag(9, {fill, fill, fill}).Raw(Bytes(600, fill)).End().Fws();
}

// A file that cannot be opened reads as empty, so a missing copy shows up as a failed comparison
// with the movie and not as an exception.
Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, then replaces the old contents in place. Rewriting an entry
// therefore keeps its path, which the test of changed entries relies on.
void WriteAll(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Fixed-width lower-case hex, filled from the right: Hex(0x1F, 4) gives "001f". The loop stops
// once n is used up, leaving the leading zeros, and drops digits that do not fit the width. Lower
// case matters, because the walk does not take upper-case names for Chromium entries.
std::string Hex(unsigned n, int digits) {
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0 && n; --i, n >>= 4) s[static_cast<std::size_t>(i)] = "0123456789abcdef"[n & 15];
  return s;
}

// Each test gets a private tree with a Chromium root, a Firefox root and a copy folder. Entries
// are added with AddChromium and AddFirefox, Walk collects what the cache reports, and Copies
// picks out the entries that were reported at a path in the copy folder.
class BrowserCacheTest : public ::testing::Test {
 protected:
  // The process id, suite and test name keep parallel runs apart. Removing the folder first clears
  // what an aborted run with the same name may have left behind.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("quarrimo-bc-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The order is Chromium roots, Firefox roots, copy folder. The copy folder is only named here,
    // not created, so a test can tell from its absence that nothing was copied.
    cache_.locations = {{root_ / "chromium"}, {root_ / "firefox"}, Out()};
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path ChromiumDir() const { return root_ / "chromium" / "Default" / "Cache" / "Cache_Data"; }
  fs::path FirefoxDir() const { return root_ / "firefox" / "x1y2z3.default-esr" / "cache2" / "entries"; }
  fs::path Out() const { return root_ / "out"; }

  // The file name is a running number and not the hash of the key: the first entry becomes
  // "0000000000000001_0". The returned path is what the walk must report if it makes no copy.
  fs::path AddChromium(const Bytes& file) {
    const fs::path p = ChromiumDir() / (Hex(++serial_, 16) + "_0");
    WriteAll(p, file);
    return p;
  }
  fs::path AddFirefox(const Bytes& file) {
    // 40 hex digits are the length of a SHA-1 name, but the value is again just a number, offset
    // by 0xA0000.
    const fs::path p = FirefoxDir() / (Hex(0xA0000 + ++serial_, 40));
    WriteAll(p, file);
    return p;
  }
  // Empties both browsers' caches but leaves the copy folder and the cache_ object as they are, so
  // a table-driven test carries earlier copies into its next row.
  void ClearCaches() {
    fs::remove_all(root_ / "chromium");
    fs::remove_all(root_ / "firefox");
  }

  // Runs one walk and returns the entries in the order they were reported. With cancel_at = n the
  // callback asks to stop while handling the n-th entry. The default 0 never matches, because the
  // count is already 1 at the first call.
  std::vector<BrowserCache::Entry> Walk(int cancel_at = 0) {
    std::vector<BrowserCache::Entry> seen;
    // The callback refers to this call's locals, so it is valid only during this walk. Start walks
    // through this helper, which sets it afresh each time.
    cache_.entry_found = [&](const BrowserCache::Entry& e, bool& cancel) {
      seen.push_back(e);
      if (static_cast<int>(seen.size()) == cancel_at) cancel = true;
    };
    cache_.EnumerateCacheEntries(0);
    return seen;
  }

  // URL -> reported path, for the entries that came out as copies of ours.
  std::map<std::string, fs::path> Copies(const std::vector<BrowserCache::Entry>& entries) const {
    // Keyed by URL, so if two copied entries shared a URL only the later one would remain. Entries
    // reported at their own cache path are left out.
    std::map<std::string, fs::path> copies;
    for (const auto& e : entries)
      if (fs::path(e.local_file).parent_path() == Out()) copies[e.source_url] = e.local_file;
    return copies;
  }

  // Every file below the test's root, for checking where writes went.
  std::set<fs::path> FilesBelowRoot() const {
    std::set<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root_))
      if (!e.is_directory()) files.insert(e.path());
    return files;
  }

  fs::path root_;
  // The same object serves all walks of a test, so repeated walks also exercise whatever it keeps
  // between them.
  BrowserCache cache_;
  // Shared by both browsers and not reset by ClearCaches, so no two entries of a test get the same
  // file name.
  unsigned serial_ = 0;
};

// Covers both browsers with one movie and one other file each. The ".SWF" URL checks that the copy
// keeps the upper-case extension.
TEST_F(BrowserCacheTest, EachBrowserMovieIsCopiedUnderItsUrlNameAndOtherEntriesKeepTheirPath) {
  const Bytes chromium_movie = Movie(0x21), firefox_movie = Movie(0x42);
  AddChromium(ChromiumEntry{.url = "http://127.0.0.1:8000/games/movie.swf", .body = chromium_movie}.Build());
  const fs::path page = AddChromium(ChromiumEntry{.url = "http://127.0.0.1:8000/index.html",
                                                  .body = test::Text("<html></html>"),
                                                  .headers = {"HTTP/1.1 200 OK", "Content-Type: text/html"}}
                                        .Build());
  AddFirefox(FirefoxEntry{.url = "http://example.org/flash/Clip.SWF", .body = firefox_movie}.Build());
  const fs::path script = AddFirefox(FirefoxEntry{.url = "http://example.org/a.js", .body = test::Text("x=1")}.Build());

  const auto entries = Walk();
  ASSERT_EQ(entries.size(), 4u);
  const auto copies = Copies(entries);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies.at("http://127.0.0.1:8000/games/movie.swf"), Out() / "movie.swf");
  EXPECT_EQ(copies.at("http://example.org/flash/Clip.SWF"), Out() / "Clip.SWF");
  EXPECT_EQ(ReadAll(Out() / "movie.swf"), chromium_movie);
  EXPECT_EQ(ReadAll(Out() / "Clip.SWF"), firefox_movie);
  // What was not copied must be reported at exactly the two paths the entries were written to, so
  // neither a lost entry nor a changed path goes unnoticed.
  std::set<std::string> own_paths;
  for (const auto& e : entries)
    if (!copies.count(e.source_url)) own_paths.insert(e.local_file);
  EXPECT_EQ(own_paths, (std::set<std::string>{page.string(), script.string()}));
}

// Each row: an entry whose URL names a movie, and whether the cache holds
// that movie whole so that it can be copied.
struct StoredCase {
  const char* name;
  // Called with the movie when the row runs. What it returns is written to disk unchanged.
  std::function<Bytes(const Bytes& movie)> entry;  // the bytes of a Chromium or Firefox entry
  bool firefox;
  // False does not mean the entry is skipped: it is still reported, with its URL and its own path
  // in the cache.
  bool copied;
};

// Shared by all rows, so the expected copy is "m.swf" each time.
const char* const kUrl = "http://host/m.swf";

// Each row starts from a sound entry and changes one aspect of it. The change is applied before
// Build, so checksums and sizes are computed over the changed body and the row fails, if it
// should, for the reason it names.
std::vector<StoredCase> StoredCases() {
  auto chromium = [](std::function<void(ChromiumEntry&)> change) {
    // Captures the change by value, because the returned function is called after this helper has
    // ended.
    return [change](const Bytes& movie) {
      ChromiumEntry e{.url = kUrl, .body = movie};
      change(e);
      return e.Build();
    };
  };
  auto firefox = [](std::function<void(FirefoxEntry&)> change) {
    return [change](const Bytes& movie) {
      FirefoxEntry e{.url = kUrl, .body = movie};
      change(e);
      return e.Build();
    };
  };
  const std::string len = "Content-Length: ";
  return {
      {"chromium plain", chromium([](ChromiumEntry&) {}), false, true},
      {"chromium without CRC or key hash", chromium([](ChromiumEntry& e) { e.body_crc = e.key_sha256 = false; }),
       false, true},
      {"chromium old key without sites", chromium([](ChromiumEntry& e) { e.key_prefix = ""; }), false, true},
      {"chromium gzip", chromium([](ChromiumEntry& e) {
         // Compresses the stored body, while the expected copy is still the plain movie, so the
         // walk has to undo the coding.
         e.body = test::Gzip(e.body);
         e.headers.push_back("Content-Encoding: gzip");
       }), false, true},
      {"chromium raw deflate", chromium([](ChromiumEntry& e) {
         // "deflate" is used for both raw deflate and zlib-wrapped data, so this row and the next
         // one expect both to decode. The lower-case header name here checks that its spelling
         // does not matter.
         e.body = test::Deflate(e.body, -15);
         e.headers.push_back("content-encoding: deflate");
       }), false, true},
      {"chromium zlib deflate", chromium([](ChromiumEntry& e) {
         e.body = test::ZlibCompress(e.body);
         e.headers.push_back("Content-Encoding: deflate");
       }), false, true},
      {"chromium brotli", chromium([](ChromiumEntry& e) { e.headers.push_back("Content-Encoding: br"); }), false,
       false},
      {"chromium gzip that is not", chromium([](ChromiumEntry& e) { e.headers.push_back("Content-Encoding: gzip"); }),
       false, false},
      {"chromium cut-off download", chromium([](ChromiumEntry& e) { e.truncated = true; }), false, false},
      {"chromium partial content", chromium([](ChromiumEntry& e) { e.headers[0] = "HTTP/1.1 206 Partial Content"; }),
       false, false},
      {"chromium not found", chromium([](ChromiumEntry& e) { e.headers[0] = "HTTP/1.1 404 Not Found"; }), false,
       false},
      {"chromium length disagrees", chromium([len](ChromiumEntry& e) {
         // Claims 100 bytes more than are stored, as after a download that stopped early.
         e.headers.push_back(len + std::to_string(e.body.size() + 100));
       }), false, false},
      {"chromium length agrees", chromium([len](ChromiumEntry& e) {
         e.headers.push_back(len + std::to_string(e.body.size()));
       }), false, true},
      {"chromium body is a web page", chromium([](ChromiumEntry& e) { e.body = test::Text("<html>404</html>"); }),
       false, false},
      {"chromium empty body", chromium([](ChromiumEntry& e) { e.body.clear(); }), false, false},
      {"firefox plain", firefox([](FirefoxEntry&) {}), true, true},
      {"firefox version 1 header", firefox([](FirefoxEntry& e) { e.version = 1; }), true, true},
      {"firefox version 3 header", firefox([](FirefoxEntry& e) { e.version = 3; }), true, true},
      {"firefox container key", firefox([](FirefoxEntry& e) { e.key_tags = "O^userContextId=2&x=a,,b,a,"; }), true,
       true},
      {"firefox gzip", firefox([](FirefoxEntry& e) {
         e.body = test::Gzip(e.body);
         e.response_head += "Content-Encoding: gzip\r\n";
       }), true, true},
      {"firefox partial download", firefox([len](FirefoxEntry& e) {
         // States twice the stored size, so only half of the movie would have arrived.
         e.response_head += len + std::to_string(e.body.size() * 2) + "\r\n";
       }), true, false},
      {"firefox compiled script after body", firefox([](FirefoxEntry& e) {
         // Takes the movie's length before the extra bytes are appended. The alt-data element
         // names this offset as the place where the other data begins, so the copy must end there
         // and leave out the 50 bytes of 0xEE.
         const std::size_t end = e.body.size();
         e.body.insert(e.body.end(), 50, 0xEE);
         e.more_elements.push_back({"alt-data", "1;" + std::to_string(end) + ",javascript/moz-bytecode"});
       }), true, true},
      {"firefox alt-data beyond the body", firefox([](FirefoxEntry& e) {
         // The offset lies far past the stored body, so it cannot mark its end, and the entry is
         // not copied.
         e.more_elements.push_back({"alt-data", "1;99999999,javascript/moz-bytecode"});
       }), true, false},
      {"firefox no response head", firefox([](FirefoxEntry& e) { e.response_head.clear(); }), true, false},
  };
}

// Runs the rows one at a time with a single entry in the caches. The URL must be reported in every
// row, while the path shows whether the movie was copied.
TEST_F(BrowserCacheTest, MoviesAreCopiedOnlyWhenTheCacheHoldsThemWhole) {
  const Bytes movie = Movie();
  for (const auto& c : StoredCases()) {
    SCOPED_TRACE(c.name);
    ClearCaches();
    // Remembers the entry's own path, which is the expected result for rows that are not copied.
    const fs::path entry = c.firefox ? AddFirefox(c.entry(movie)) : AddChromium(c.entry(movie));
    const auto entries = Walk();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source_url, kUrl);
    if (c.copied) {
      EXPECT_EQ(entries[0].local_file, (Out() / "m.swf").string());
      EXPECT_EQ(ReadAll(Out() / "m.swf"), movie);
    } else {
      EXPECT_EQ(entries[0].local_file, entry.string());
    }
  }
}

TEST_F(BrowserCacheTest, ChromiumEntriesThatCannotBeServedWholeAreNotCopied) {
  const Bytes movie = Movie();
  // A range-request entry keeps its ranges in a "_s" companion file.
  const fs::path sparse = AddChromium(ChromiumEntry{.url = "http://h/sparse.swf", .body = {}}.Build());
  // Keeps the 16 hex digits and swaps the ending, so "0000000000000001_0" gets the companion
  // "0000000000000001_s".
  WriteAll(fs::path(sparse).replace_filename(sparse.filename().string().substr(0, 16) + "_s"), Movie());
  // A body whose stored CRC no longer matches was damaged on disk.
  Bytes bad_crc = ChromiumEntry{.url = "http://h/crc.swf", .body = movie}.Build();
  // Byte 200 lies in the body: 24 header bytes and a 58-byte key put its start at 82, and the
  // movie is over 600 bytes long. The key stays intact, so only the checksum can give the damage
  // away.
  bad_crc[200] ^= 0xFF;
  AddChromium(bad_crc);

  const auto entries = Walk();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(Copies(entries).empty());
  EXPECT_FALSE(fs::exists(Out() / "sparse.swf"));
  EXPECT_FALSE(fs::exists(Out() / "crc.swf"));
}

// Each row goes through the same three steps: take the last path segment, check that it names a
// movie, then build the copy's name. The segment is split off before percent-decoding, so
// "..%2f..%2fevil.swf" stays one segment. Each run of dots and each slash then becomes one
// underscore, which gives "____evil.swf".
TEST(BrowserCacheNames, UrlsBecomeOneSafeFileName) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://h/dir/movie.swf", "movie.swf"},
      {"https://h/movie.swf?v=3#top", "movie.swf"},
      {"http://h/MOVIE.SWF", "MOVIE.SWF"},
      {"http://h/Movie.Swf", "Movie.swf"},  // the list shows only ".swf" and ".SWF"
      {"http://h/a/..%2f..%2fevil.swf", "____evil.swf"},
      {"http://h/%2e%2e%2f%2e%2e%2fescape.swf", "____escape.swf"},
      {"http://h/..%5C..%5Cwin.swf", "____win.swf"},
      {"http://h/%2Fetc%2Fpasswd.swf", "_etc_passwd.swf"},
      {"http://h/a%0Ab%00c%1B%7F.swf", "a_b_c__.swf"},
      {"http://h/C%3A%5Cx%3F%2A.swf", "C__x__.swf"},
      {"http://h/.hidden.swf", "_hidden.swf"},
      {"http://h/name..swf", "name_.swf"},
      {"http://h/v1...2.swf", "v1_2.swf"},
      {"http://h/v1.2.swf", "v1.2.swf"},
      {"http://h/.swf", "movie.swf"},
      {"http://h/%20%20.swf", "movie.swf"},
      {"http://h/%E5%8A%A8%E7%94%BB.swf", "\xE5\x8A\xA8\xE7\x94\xBB.swf"},
      {"http://h/%FF%C0%80.swf", "___.swf"},  // not UTF-8
      {"http://h/%ED%A0%80.swf", "___.swf"},  // a UTF-16 surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string segment = LastPathSegment(c.url);
    ASSERT_TRUE(NamesSwfFile(segment));
    const std::string name = CopyNameFor(segment);
    EXPECT_EQ(name, c.name);
    // The separate name check must accept whatever CopyNameFor produces.
    EXPECT_TRUE(IsSafeCopyName(name));
  }
}

TEST(BrowserCacheNames, LongNamesAreCutOnACharacterBoundary) {
  std::string long_ascii(300, 'a');
  // The limit is 100 bytes for the part before the extension, so 300 letters shrink to 100 and
  // ".swf" is added after the cut.
  EXPECT_EQ(CopyNameFor(long_ascii + ".swf"), std::string(100, 'a') + ".swf");
  std::string long_cjk;
  for (int i = 0; i < 100; ++i) long_cjk += "\xE5\x8A\xA8";
  const std::string name = CopyNameFor(long_cjk + ".swf");
  // A 34th character would need 102 bytes, so the cut falls back to 99.
  EXPECT_EQ(name, long_cjk.substr(0, 99) + ".swf");  // 33 whole characters, never a split one
  EXPECT_TRUE(IsSafeCopyName(name));
}

// The query and fragment do not count as part of the name: "get.php?f=x.swf" names get.php, and
// "x#y.swf" names x. A trailing slash leaves an empty last segment.
TEST(BrowserCacheNames, OnlyUrlPathsEndingInASwfNameAreMovies) {
  for (const char* url : {"http://h/x.swf.tmp", "http://h/x.swf/", "http://h/get.php?f=x.swf", "http://h",
                          "http://h/x#y.swf", "http://h/xswf"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(NamesSwfFile(LastPathSegment(url)));
  }
}

TEST(BrowserCacheKeys, UrlsAreTakenFromEachBrowsersKeys) {
  // The site parts in front are separated by spaces, and the URL is what follows the last of them.
  EXPECT_EQ(chromium_cache::UrlOfKey("1/0/_dk_https://a.com https://a.com https://cdn.b.com/x.swf"),
            "https://cdn.b.com/x.swf");
  EXPECT_EQ(chromium_cache::UrlOfKey("http://a.com/x.swf"), "http://a.com/x.swf");
  EXPECT_EQ(chromium_cache::UrlOfKey("1/0/http://a.com/x.swf"), "http://a.com/x.swf");
  // Firefox puts its tags first, each ended by a comma, and the URL follows the colon after them.
  // The next cases cover a key without tags and a URL that contains a comma itself.
  EXPECT_EQ(firefox_cache::UrlOfKey("a,:http://h/x.swf"), "http://h/x.swf");
  EXPECT_EQ(firefox_cache::UrlOfKey(":http://h/x.swf"), "http://h/x.swf");
  EXPECT_EQ(firefox_cache::UrlOfKey("O^partitionKey=%28http%2Ch%29,a,:http://h/a,b.swf"), "http://h/a,b.swf");
  EXPECT_EQ(firefox_cache::UrlOfKey("O^x=1,,:y,p,:http://h/x.swf"), "http://h/x.swf");  // ",," escapes a comma
  // Without a colon there is no URL to take, so the result is empty and not a guess.
  EXPECT_EQ(firefox_cache::UrlOfKey("a,p,"), std::nullopt);
}

TEST(BrowserCacheBodies, ContentCodingsAreUndoneWithinTheLimit) {
  const Bytes movie = Movie();
  // Two codings in the header mean two layers to undo, so both gzip layers must come off.
  EXPECT_EQ(DecodeBody(test::Gzip(test::Gzip(movie)), "gzip, gzip", 1 << 20), movie);
  EXPECT_EQ(DecodeBody(movie, "identity", 1 << 20), movie);
  // One unsupported coding in the list refuses the whole body, even though the other could be
  // undone.
  EXPECT_EQ(DecodeBody(test::Gzip(movie), "gzip, br", 1 << 20), std::nullopt);
  // The 100000 zeros compress to far less than 50000 bytes, so it is the decoded size that is held
  // to the limit.
  EXPECT_EQ(DecodeBody(test::Gzip(Bytes(100000, 0)), "gzip", 50000), std::nullopt);  // over the limit
  Bytes cut = test::Gzip(movie);
  // Half a gzip stream has no end marker, and a partly decoded movie must not be returned.
  cut.resize(cut.size() / 2);
  EXPECT_EQ(DecodeBody(cut, "gzip", 1 << 20), std::nullopt);
}

TEST_F(BrowserCacheTest, NamesTakenFromHostileUrlsStayInsideOurFolder) {
  const char* const urls[] = {
      "http://h/a/..%2f..%2f..%2fevil.swf",
      "http://h/%2e%2e%2f%2e%2e%2f%2e%2e%2fescape.swf",
      "http://h/%2Ftmp%2Fabsolute.swf",
      "http://h/..%5C..%5Cwin.swf",
      "http://h/ctl%0A%0D%00%1B.swf",
      "http://h/%2e%2e.swf",
  };
  std::string long_url = "http://h/" + std::string(5000, 'L') + ".swf";
  // Taken before the entries are written, so the entry files count as new too. That is why the
  // last loop also accepts the two cache folders.
  const auto before = FilesBelowRoot();
  for (const char* url : urls) AddChromium(ChromiumEntry{.url = url, .body = Movie()}.Build());
  AddFirefox(FirefoxEntry{.url = long_url, .body = Movie()}.Build());
  const auto entries = Walk();

  ASSERT_EQ(entries.size(), 7u);
  std::set<std::string> names;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.source_url);
    const fs::path copy = e.local_file;
    EXPECT_EQ(copy.parent_path(), Out());
    EXPECT_TRUE(IsSafeCopyName(copy.filename().string()));
    // A cut name has at most 104 bytes including ".swf", which leaves 6 for a suffix such as "~2".
    EXPECT_LE(copy.filename().string().size(), 110u);
    names.insert(copy.filename().string());
  }
  // All seven must differ, otherwise one movie would have replaced another.
  EXPECT_EQ(names.size(), 7u);
  for (const fs::path& f : FilesBelowRoot()) {
    if (before.count(f)) continue;
    EXPECT_TRUE(f.parent_path() == Out() || f.parent_path() == ChromiumDir() || f.parent_path() == FirefoxDir()) << f;
  }
}

TEST_F(BrowserCacheTest, SameNamesFromDifferentUrlsGetStableSuffixes) {
  AddChromium(ChromiumEntry{.url = "http://a.com/movie.swf", .body = Movie(1)}.Build());
  AddChromium(ChromiumEntry{.url = "http://b.com/movie.swf", .body = Movie(2)}.Build());
  AddFirefox(FirefoxEntry{.url = "http://c.com/x/movie.swf", .body = Movie(3)}.Build());
  const auto first = Copies(Walk());
  ASSERT_EQ(first.size(), 3u);
  std::set<fs::path> paths;
  for (const auto& [url, path] : first) paths.insert(path);
  // Compared as a set, because which URL gets which suffix is left open. The next check ties the
  // contents to the URL.
  EXPECT_EQ(paths, (std::set<fs::path>{Out() / "movie.swf", Out() / "movie~2.swf", Out() / "movie~3.swf"}));
  EXPECT_EQ(ReadAll(first.at("http://b.com/movie.swf")), Movie(2));
  EXPECT_EQ(Copies(Walk()), first);  // the next walk keeps every name
}

TEST_F(BrowserCacheTest, UnchangedEntriesAreNotCopiedAgainAndChangedOnesAre) {
  const fs::path entry = AddChromium(ChromiumEntry{.url = "http://h/m.swf", .body = Movie(1)}.Build());
  Walk();
  const fs::path copy = Out() / "m.swf";
  // The word "struct" is needed here, because a function named stat exists as well and would hide
  // the type.
  struct stat first {};
  ASSERT_EQ(::stat(copy.c_str(), &first), 0);

  Walk();
  struct stat second {};
  ASSERT_EQ(::stat(copy.c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);  // a new copy would be a new file renamed into place

  // Both movies have the same length, so the size of the entry file does not reveal the change.
  WriteAll(entry, ChromiumEntry{.url = "http://h/m.swf", .body = Movie(2)}.Build());
  const auto entries = Walk();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].local_file, copy.string());
  EXPECT_EQ(ReadAll(copy), Movie(2));
}

TEST_F(BrowserCacheTest, CopiesOfEntriesThatLeftTheCacheGoAfterAFullWalkOnly) {
  const fs::path gone = AddChromium(ChromiumEntry{.url = "http://h/gone.swf", .body = Movie()}.Build());
  AddFirefox(FirefoxEntry{.url = "http://h/kept.swf", .body = Movie()}.Build());
  ASSERT_EQ(Copies(Walk()).size(), 2u);
  fs::remove(gone);

  // Only one entry is left, so this walk has in fact seen them all, yet a cancelled walk must
  // still not prune.
  Walk(1);  // cancelled: not every entry was seen, so nothing is pruned
  EXPECT_TRUE(fs::exists(Out() / "gone.swf"));
  Walk();
  EXPECT_FALSE(fs::exists(Out() / "gone.swf"));
  EXPECT_TRUE(fs::exists(Out() / "kept.swf"));
}

TEST_F(BrowserCacheTest, CancelEndsTheWalkAfterTheCurrentEntry) {
  for (int i = 0; i < 3; ++i) AddChromium(ChromiumEntry{.url = "http://h/" + std::to_string(i), .body = {}}.Build());
  for (int i = 0; i < 3; ++i) AddFirefox(FirefoxEntry{.url = "http://h/f" + std::to_string(i), .body = {}}.Build());
  EXPECT_EQ(Walk(1).size(), 1u);
  // Each browser has three entries, so stopping at the fourth shows that the count runs on from
  // one browser into the other.
  EXPECT_EQ(Walk(4).size(), 4u);
  EXPECT_EQ(Walk().size(), 6u);
}

TEST_F(BrowserCacheTest, EveryCutOfAnEntryFileIsReportedWithoutACopy) {
  // A browser killed while writing leaves entry files cut anywhere.
  const Bytes chromium = ChromiumEntry{.url = "http://h/c.swf", .body = Movie()}.Build();
  const Bytes firefox = FirefoxEntry{.url = "http://h/f.swf", .body = Movie()}.Build();
  std::set<std::string> cut_files;
  // Starts with an empty file and stops one byte short of the whole entry, so the intact entry is
  // never among the cuts.
  for (std::size_t cut = 0; cut < chromium.size(); ++cut)
    cut_files.insert(AddChromium(Bytes(chromium.begin(), chromium.begin() + static_cast<std::ptrdiff_t>(cut))).string());
  for (std::size_t cut = 0; cut < firefox.size(); ++cut)
    cut_files.insert(AddFirefox(Bytes(firefox.begin(), firefox.begin() + static_cast<std::ptrdiff_t>(cut))).string());

  std::set<std::string> reported;
  for (const auto& e : Walk()) reported.insert(e.local_file);
  // Equal sets mean that every cut file was reported at its own path and nothing else was.
  EXPECT_EQ(reported, cut_files);
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(BrowserCacheTest, HostileFieldsAreRefusedWithoutACopy) {
  const Bytes chromium = ChromiumEntry{.url = "http://h/c.swf", .body = Movie()}.Build();
  const Bytes firefox = FirefoxEntry{.url = "http://h/f.swf", .body = Movie()}.Build();
  // Overwrites bytes without changing the file's length. A negative position counts from the end:
  // -8 in a 1000-byte file is byte 992. The new bytes must fit before the end. For Chromium, 12 is
  // the key length after the magic and version, and the closing 24-byte record has its magic at
  // -24 and its size at -8.
  auto patch = [](Bytes b, std::ptrdiff_t at, const Bytes& with) {
    const std::size_t pos = at < 0 ? b.size() - static_cast<std::size_t>(-at) : static_cast<std::size_t>(at);
    std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(pos));
    return b;
  };
  // The key size is the seventh 32-bit field of the header, hence the further 24 bytes in the row
  // that patches it.
  const std::size_t ff_header = Movie().size() + 4 + 2;  // body, metadata hash, one chunk hash
  const struct {
    const char* name;
    Bytes file;
    bool firefox;
  } cases[] = {
      {"chromium key length 4 GiB", patch(chromium, 12, test::U32(0xFFFFFFFF)), false},
      {"chromium key longer than the file", patch(chromium, 12, test::U32(5000)), false},
      {"chromium stream 0 size 4 GiB", patch(chromium, -8, test::U32(0xFFFFFFFF)), false},
      {"chromium stream 0 size past the key", patch(chromium, -8, test::U32(static_cast<std::uint32_t>(chromium.size()))), false},
      {"chromium wrong initial magic", patch(chromium, 0, test::U32(0)), false},
      {"chromium wrong final magic", patch(chromium, -24, test::U32(0)), false},
      {"firefox metadata offset past the end", patch(firefox, -4, test::U32Be(0xFFFFFFF0)), true},
      {"firefox metadata offset zero", patch(firefox, -4, test::U32Be(0)), true},
      {"firefox key size 4 GiB", patch(firefox, static_cast<std::ptrdiff_t>(ff_header + 24), test::U32Be(0xFFFFFFFF)), true},
      {"firefox unknown version", patch(firefox, static_cast<std::ptrdiff_t>(ff_header), test::U32Be(7)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCaches();
    const fs::path entry = c.firefox ? AddFirefox(c.file) : AddChromium(c.file);
    const auto entries = Walk();
    ASSERT_EQ(entries.size(), 1u);
    // Only the path is checked, because a damaged key length can leave no URL to compare.
    EXPECT_EQ(entries[0].local_file, entry.string());
  }
}

TEST_F(BrowserCacheTest, MissingOrStrangeCachesYieldNothingAndNeverHang) {
  // Covers a root that does not exist and one that is a plain file.
  cache_.locations.chromium_roots = {root_ / "no-such-browser", root_ / "a-file"};
  cache_.locations.firefox_roots = {root_ / "no-such-firefox"};
  WriteAll(root_ / "a-file", test::Text("not a folder"));
  EXPECT_TRUE(Walk().empty());

  // Things named like entries that are no files: reported, never read.
  cache_.locations.chromium_roots = {root_ / "chromium"};
  fs::create_directories(ChromiumDir() / "0123456789abcdef_0");
  // Opening a pipe for reading normally waits until someone writes to it, so a walk that tried to
  // read this one would hang the test.
  ASSERT_EQ(::mkfifo((ChromiumDir() / "fedcba9876543210_0").c_str(), 0600), 0);
  fs::create_symlink(root_ / "a-file", ChromiumDir() / "00000000000000aa_0");
  WriteAll(ChromiumDir() / "index", test::Text("index"));  // not an entry
  WriteAll(ChromiumDir() / "0123456789ABCDEF_0", Bytes(30, 0));  // upper-case hex: not Chromium's
  const auto entries = Walk();
  EXPECT_EQ(entries.size(), 3u);
  // The link must be reported at its own place in the cache and not at the file it points to,
  // which lies outside this folder.
  for (const auto& e : entries) EXPECT_EQ(fs::path(e.local_file).parent_path(), ChromiumDir());
}

TEST_F(BrowserCacheTest, WithoutAWritableFolderMoviesKeepTheirOwnPath) {
  WriteAll(root_ / "a-file", test::Text("not a folder"));
  // A folder cannot be created below a plain file, whoever runs the test, whereas removed write
  // permission would not stop root.
  cache_.locations.copy_folder = root_ / "a-file" / "out";
  const fs::path entry = AddChromium(ChromiumEntry{.url = "http://h/m.swf", .body = Movie()}.Build());
  const auto entries = Walk();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].local_file, entry.string());
}

// Sets an environment variable for one scope, restoring the old value.
class ScopedEnv {
 public:
  // Copies the old value before changing anything, since setenv may invalidate the pointer from
  // getenv. A null value removes the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  // Empty means the variable was not set before, which differs from being set to an empty string,
  // so the destructor knows whether to restore or remove it.
  std::optional<std::string> old_;
};

TEST(BrowserCacheLocations, DefaultsFollowTheUsersCacheFolder) {
  ScopedEnv home("HOME", "/home/ann");
  {
    ScopedEnv xdg("XDG_CACHE_HOME", "/data/cache");
    const auto where = BrowserCache::DefaultLocations();
    EXPECT_EQ(where.copy_folder, fs::path("/data/cache/quarrimo/browser-cache"));
    EXPECT_NE(std::find(where.chromium_roots.begin(), where.chromium_roots.end(), fs::path("/data/cache/chromium")),
              where.chromium_roots.end());
    EXPECT_NE(std::find(where.chromium_roots.begin(), where.chromium_roots.end(),
                        fs::path("/data/cache/BraveSoftware/Brave-Browser")),
              where.chromium_roots.end());
    // Here the position counts as well: this folder must come first, while the Chromium folders
    // above may be anywhere in their list.
    EXPECT_EQ(where.firefox_roots.front(), fs::path("/data/cache/mozilla/firefox"));
  }
  {
    ScopedEnv xdg("XDG_CACHE_HOME", "relative/ignored");  // the XDG rules allow absolute paths only
    // The relative value is treated as if it were not set, so the path falls back to ".cache"
    // below HOME.
    EXPECT_EQ(BrowserCache::DefaultLocations().copy_folder, fs::path("/home/ann/.cache/quarrimo/browser-cache"));
  }
  ScopedEnv no_xdg("XDG_CACHE_HOME", nullptr);
  // Shadows the HOME set above. Objects are destroyed in reverse order, so this one puts back the
  // test's value before the outer one restores the original.
  ScopedEnv no_home("HOME", nullptr);
  const auto nowhere = BrowserCache::DefaultLocations();
  // With neither variable set there is no folder to start from, so all three locations stay empty.
  EXPECT_TRUE(nowhere.chromium_roots.empty() && nowhere.firefox_roots.empty() && nowhere.copy_folder.empty());
}

}  // namespace
}  // namespace quarrimo
