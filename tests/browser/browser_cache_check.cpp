// SPDX-License-Identifier: GPL-3.0-or-later
// Walks a cache that a real browser has just written and checks that the
// cache list would show exactly the expected movies, each a true copy of the
// served movie that opens with the same items as the served file.
//
// usage: browser_cache_check chromium|firefox CACHE_DIR COPY_DIR MOVIE NAME...
//   CACHE_DIR  the browser's cache folder (Chromium's --disk-cache-dir,
//              Firefox's profile)
//   COPY_DIR   where the walk keeps its copies (fresh for the test)
//   MOVIE      the movie file the server sent
//   NAME       a file name the list must show (each served URL's last segment)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "cache/browser_cache.h"
#include "recording_front_end.h"
#include "extract/extractor.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The cache list's own rules: a path containing ".swf" or ".SWF" is shown
// under the text after its last separator.
bool Listed(const std::string& path) {
  return path.find(".swf") != std::string::npos || path.find(".SWF") != std::string::npos;
}
std::string LineOf(const std::string& path) { return path.substr(path.find_last_of("\\/:") + 1); }

struct Opened {
  bool ok = false;
  std::vector<std::string> items;  // the lines of the resource list
};

Opened Open(const fs::path& movie) {
  quarrimo::Catalogue catalogue;
  quarrimo::test::RecordingFrontEnd ui;
  quarrimo::SwfExtractor extractor(catalogue, ui);
  Opened o;
  o.ok = extractor.ExtractSwf(movie);
  o.items = ui.lines;
  return o;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  if (argc < 6 || (kind != "chromium" && kind != "firefox")) {
    std::fprintf(stderr, "usage: %s chromium|firefox CACHE_DIR COPY_DIR MOVIE NAME...\n", argv[0]);
    return 2;
  }
  const fs::path cache_dir = argv[2], copy_dir = argv[3], served_movie = argv[4];
  const std::vector<char> movie = ReadAll(served_movie);
  const Opened served = Open(served_movie);
  if (!served.ok) return Fail(served_movie.string() + " does not open");
  const std::set<std::string> expected(argv + 5, argv + argc);

  quarrimo::BrowserCache cache;
  cache.locations.copy_folder = copy_dir;
  cache.locations.chromium_roots.clear();
  cache.locations.firefox_roots.clear();
  (kind == "chromium" ? cache.locations.chromium_roots : cache.locations.firefox_roots).push_back(cache_dir);
  std::vector<quarrimo::BrowserCache::Entry> listed;
  int entries = 0;
  cache.entry_found = [&](const quarrimo::BrowserCache::Entry& e, bool&) {
    ++entries;
    std::printf("entry %s -> %s\n", e.source_url.c_str(), e.local_file.c_str());
    if (Listed(e.local_file)) listed.push_back(e);
  };
  cache.EnumerateCacheEntries(0);
  std::printf("%d entries, %zu listed\n", entries, listed.size());

  std::set<std::string> lines;
  for (const auto& e : listed) {
    const std::string line = LineOf(e.local_file);
    lines.insert(line);
    if (fs::path(e.local_file).parent_path() != copy_dir) return Fail(line + " is not one of our copies");
    if (ReadAll(e.local_file) != movie) return Fail(line + " differs from the movie the server sent");
    const Opened copy = Open(e.local_file);
    if (!copy.ok) return Fail(line + " does not open");
    if (copy.items != served.items) return Fail(line + " does not yield the served movie's items");
    std::printf("listed %s: %zu items\n", line.c_str(), copy.items.size());
  }
  if (lines != expected) {
    std::string want, got;
    for (const auto& n : expected) want += " [" + n + "]";
    for (const auto& n : lines) got += " [" + n + "]";
    return Fail("the list shows" + got + " instead of" + want);
  }
  std::puts("ok");
  return 0;
}
