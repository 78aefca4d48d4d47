// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real movies of the shared test corpus, found beside the checkout. A
// user's clone has no such folder: tests that need it skip, saying so.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace quarrimo::test {

inline std::filesystem::path CorpusDir() {
  if (const char* env = std::getenv("QUARRIMO_CORPUS")) return env;
  return std::filesystem::path(QUARRIMO_SOURCE_DIR) / ".." / "shared" / "corpus";
}

inline bool HaveCorpus() { return std::filesystem::is_directory(CorpusDir()); }

// Beside the corpus: small movies that once broke something (reproducers).
inline std::filesystem::path Reproducer(const char* name) { return CorpusDir() / ".." / "reproducers" / name; }

inline std::vector<std::filesystem::path> CorpusMovies() {
  std::vector<std::filesystem::path> movies;
  if (!HaveCorpus()) return movies;
  for (const auto& e : std::filesystem::directory_iterator(CorpusDir()))
    if (e.path().extension() == ".swf") movies.push_back(e.path());
  std::sort(movies.begin(), movies.end());
  return movies;
}

#define QUARRIMO_REQUIRE_CORPUS()                                                             \
  if (!::quarrimo::test::HaveCorpus())                                                        \
  GTEST_SKIP() << "no test corpus at " << ::quarrimo::test::CorpusDir()                       \
               << " (set QUARRIMO_CORPUS to run these tests)"

}  // namespace quarrimo::test
