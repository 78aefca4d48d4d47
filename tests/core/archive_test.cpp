// SPDX-License-Identifier: GPL-3.0-or-later
// The command line over archives: folders searched in a stable order, output
// folders that mirror them, movies opened on several threads with the output
// of one thread, the memory limit shared by the movies in flight, the reasons
// for unreadable files and the summary.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cli/batch.h"
#include "cli/movie_scan.h"
#include "cli/ordered_run.h"
#include "corpus.h"
#include "extract/shared_memory_budget.h"
#include "swf_builder.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Concat;
using test::SwfBuilder;
using test::TempDir;
using test::U16;
using test::U32;
using test::U8;
using test::WriteFile;

using namespace std::chrono_literals;

// A movie of `n` + 1 MP3 sounds whose sizes tell the movies apart.
Bytes SoundsMovie(int n) {
  SwfBuilder movie;
  for (int i = 0; i <= n; ++i)
    movie.Tag(14, Concat({U16(static_cast<std::uint16_t>(i + 1)), U8(2 << 4), U32(100),
                          Bytes(static_cast<std::size_t>(10 + n), static_cast<std::uint8_t>(i))}));
  return movie.End().Cws();
}

// A movie of `count` 512 × 512 32-bit bitmaps: 1 MiB of BMP each, from a few
// KB of zlib.
Bytes BitmapsMovie(int count) {
  const Bytes pixels(4 * 512 * 512, 0x40);
  const Bytes data = test::ZlibCompress(pixels, 9);
  SwfBuilder movie;
  for (int i = 0; i < count; ++i) movie.LongTag(20, Concat({U16(static_cast<std::uint16_t>(i + 1)), U8(5), U16(512), U16(512), data}));
  return movie.End().Fws();
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

Outcome Batch(const std::vector<fs::path>& arguments, BatchOptions options) {
  std::ostringstream out, err;
  Outcome r;
  r.status = RunBatch(arguments, options, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::vector<std::string> Paths(const std::vector<MovieInput>& movies, const fs::path& base) {
  std::vector<std::string> paths;
  for (const MovieInput& m : movies) paths.push_back(m.path.lexically_relative(base).generic_string());
  return paths;
}

// Every file under `dir`, relative, with its bytes.
std::map<std::string, Bytes> Tree(const fs::path& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().lexically_relative(dir).generic_string()] = test::ReadFile(e.path());
  return files;
}

TEST(MovieScan, FoldersGiveTheirMoviesDepthFirstInByteOrderOfNames) {
  TempDir dir;
  const fs::path a = dir.path() / "archive";
  for (const char* name : {"b.swf", "a.SWF", "A.Swf", "notes.txt", "a/x.swf", "a/deep/y.swf", "swf", "z.swf.bak",
                           "c.swf/inside.swf", "empty/.keep"})
    WriteFile(a / name, SoundsMovie(1));
  WriteFile(dir.path() / "outside" / "o.swf", SoundsMovie(1));
  fs::create_symlink("../outside", a / "link-out");
  fs::create_symlink("gone.swf", a / "dangling.swf");

  const ScannedMovies scanned = ScanMovies({a});
  EXPECT_TRUE(scanned.any_folder);
  EXPECT_TRUE(scanned.problems.empty()) << scanned.problems.front();
  // A folder named c.swf is a folder; a link to a folder is followed; a
  // link to nothing named as a movie is one, to be found unreadable.
  EXPECT_EQ(Paths(scanned.movies, a),
            (std::vector<std::string>{"A.Swf", "a/deep/y.swf", "a/x.swf", "a.SWF", "b.swf", "c.swf/inside.swf",
                                      "dangling.swf", "link-out/o.swf"}));

  // The order composes: one run over the folder lists what runs over its
  // entries, in byte order, list one after the other.
  std::vector<std::string> composed;
  for (const char* entry : {"A.Swf", "a", "a.SWF", "b.swf", "c.swf", "dangling.swf", "link-out"})
    for (const std::string& p : Paths(ScanMovies({a / entry}).movies, a)) composed.push_back(p);
  EXPECT_EQ(composed, Paths(scanned.movies, a));
}

// Links that fan out (each folder holding a movie and two links to the next,
// 2^depth paths to the last) make one walk per folder: every folder is
// searched the first time it is met, and each other path to it is reported
// and passed over, links back into the walk's own folders as before. A
// folder argument yields at most its limit of movies.
TEST(MovieScan, EachFolderIsSearchedOnceHoweverManyPathsLeadToIt) {
  TempDir dir;
  const fs::path a = dir.path() / "archive";
  constexpr int kLevels = 17;
  for (int i = 0; i < kLevels; ++i) {
    const fs::path level = a / ("level" + std::to_string(i));
    WriteFile(level / "x.swf", SoundsMovie(1));
    if (i + 1 < kLevels) {
      for (const char* link : {"l1", "l2"}) fs::create_symlink("../level" + std::to_string(i + 1), level / link);
    }
  }
  fs::create_symlink("..", a / "level3" / "up");  // into the walk's own folders
  fs::create_symlink(a / "level0", dir.path() / "entry");

  // Depth first, each level is first met through the link l1 of the one
  // before it, and searched there; then through l2, and by its own name.
  const ScannedMovies scanned = ScanMovies({a});
  std::vector<std::string> expected;
  for (int i = kLevels - 1; i >= 0; --i) {
    std::string path = "level0/";
    for (int k = 0; k < i; ++k) path += "l1/";
    expected.push_back(path + "x.swf");
  }
  EXPECT_EQ(Paths(scanned.movies, a), expected);
  std::size_t again = 0, back = 0;
  for (const std::string& problem : scanned.problems) {
    again += problem.find(": the same folder as \"") != std::string::npos;
    back += problem.find(": link back to \"") != std::string::npos;
  }
  EXPECT_EQ(again, 2u * (kLevels - 1));
  EXPECT_EQ(back, 1u);
  EXPECT_EQ(scanned.problems.size(), again + back) << scanned.problems.front();
  // Through a link as the argument, the same walk.
  EXPECT_EQ(ScanMovies({dir.path() / "entry"}).movies.size(), static_cast<std::size_t>(kLevels));

  Limits limits;
  limits.movies_per_argument = 5;
  const ScannedMovies capped = ScanMovies({a, dir.path() / "entry"}, limits);
  EXPECT_EQ(capped.movies.size(), 10u);
  const std::string stop = ": more than 5 movies; the search stopped there";
  EXPECT_EQ(std::count_if(capped.problems.begin(), capped.problems.end(),
                          [&](const std::string& p) { return p.find(stop) != std::string::npos; }),
            2);
}

TEST(MovieScan, OutputFoldersMirrorTheArchiveAndNeverShareAName) {
  TempDir dir;
  const fs::path a = dir.path() / "archive";
  for (const char* name : {"m.swf", "m.SWF", "m/n.swf", "x/m.swf", "y/m.swf", "x/m-2.swf"}) WriteFile(a / name, SoundsMovie(1));
  WriteFile(dir.path() / "archive.swf", SoundsMovie(1));

  struct Case {
    const char* name;
    std::vector<fs::path> arguments;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {"one file: the folder itself", {dir.path() / "archive.swf"}, {""}},
      {"one folder: mirrored, the subfolder m keeps its name",
       {a},
       {"m/n", "m-2", "m-3", "x/m-2", "x/m", "y/m"}},
      {"several arguments: one subfolder each",
       {dir.path() / "archive.swf", a / "x"},
       {"archive", "x/m-2", "x/m"}},
      {"a file and a folder of the same name", {a / "x" / "m.swf", a / "y", a / "m"}, {"m", "y/m", "m-2/n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> outputs;
    for (const MovieInput& m : ScanMovies(c.arguments).movies) outputs.push_back(m.output.generic_string());
    EXPECT_EQ(outputs, c.outputs);
  }

  // Saved, every movie's items are in a folder of their own.
  BatchOptions options;
  options.output_dir = dir.path() / "out";
  EXPECT_EQ(Batch({a}, options).status, 0);
  const auto tree = Tree(dir.path() / "out");
  EXPECT_EQ(tree.size(), 12u);
  for (const char* file : {"m-2/1.MP3", "m-3/2.MP3", "m/n/1.MP3", "x/m/2.MP3", "x/m-2/1.MP3", "y/m/2.MP3"})
    EXPECT_EQ(tree.count(file), 1u) << file;
}

#ifdef __linux__
// As a process, so that an unreadable folder is unreadable to root too: the
// command runs without the capabilities that let root read anything.
Outcome RunCliAsUser(const std::string& args) {
  const std::string prefix = ::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search " : "";
  const std::string command = prefix + QUARRIMO_CLI_PATH + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  Outcome r;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) r.out.append(buf, n);
  r.status = WEXITSTATUS(::pclose(pipe));
  return r;
}

TEST(MovieScan, LoopsAndUnreadableFoldersAreReportedAndTheRestIsRead) {
  TempDir dir;
  const fs::path a = dir.path() / "archive";
  WriteFile(a / "one.swf", SoundsMovie(1));
  WriteFile(a / "sub" / "two.swf", SoundsMovie(2));
  WriteFile(a / "locked" / "three.swf", SoundsMovie(3));
  WriteFile(a / "unreadable.swf", SoundsMovie(1));
  fs::create_symlink("..", a / "sub" / "back");
  fs::permissions(a / "locked", fs::perms::none);
  fs::permissions(a / "unreadable.swf", fs::perms::none);

  const Outcome r = RunCliAsUser("-j 2 " + a.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find((a / "locked").string() + ": cannot read this folder (Permission denied)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find((a / "sub" / "back").string() + ": link back to"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find((a / "unreadable.swf").string() + ": 文件访问错误（Permission denied）"), std::string::npos)
      << r.out;
  // one.swf, sub/two.swf and the unreadable one, each once.
  EXPECT_NE(r.out.find("quarrimo-extract: 3 movies, 5 items, 0 bytes written, 1 failed, "), std::string::npos) << r.out;
}
#endif

// The movies of a small archive, and the corpus's when it is there.
fs::path MakeArchive(const fs::path& root) {
  const fs::path a = root / "archive";
  for (int i = 0; i < 24; ++i)
    WriteFile(a / ("f" + std::to_string(i % 5)) / ("m" + std::to_string(i % 3) + ".swf"), SoundsMovie(i));
  WriteFile(a / "broken.swf", test::Text("no movie"));
  WriteFile(a / "bitmaps.swf", BitmapsMovie(2));
  for (const fs::path& movie : test::CorpusMovies()) {
    fs::create_directories(a / "corpus");
    fs::copy_file(movie, a / "corpus" / movie.filename());
  }
  return a;
}

TEST(ParallelRun, ListingsSavedFilesAndMessagesAreTheSameForAnyNumberOfJobs) {
  TempDir dir;
  const fs::path a = MakeArchive(dir.path());
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "plain");
    BatchOptions options;
    options.json = json;
    options.output_dir = dir.path() / "out";
    options.jobs = 1;
    const Outcome one = Batch({a, a / "f1"}, options);
    const auto saved = Tree(dir.path() / "out");
    for (const unsigned jobs : {2u, 7u}) {
      fs::remove_all(dir.path() / "out");
      options.jobs = jobs;
      const Outcome many = Batch({a, a / "f1"}, options);
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.out, one.out);
      // The summary's time differs; everything before it is the same.
      EXPECT_EQ(many.err.substr(0, many.err.rfind(", ")), one.err.substr(0, one.err.rfind(", ")));
      EXPECT_EQ(Tree(dir.path() / "out"), saved);
    }
    fs::remove_all(dir.path() / "out");
  }
}

// Movies of two 1 MiB bitmaps saved under a 2.5 MiB limit (their BMPs are
// built and held until saved): each fits alone, no two fit together, so most
// of them find the others in the way and are opened again alone. Every one
// saves both bitmaps, as with one job; the movie of three bitmaps is refused
// the third alone as well.
TEST(ParallelRun, MoviesShareTheMemoryLimitAndOneThatNeedsItAllRunsAlone) {
  TempDir dir;
  for (int i = 0; i < 6; ++i) WriteFile(dir.path() / "a" / ("m" + std::to_string(i) + ".swf"), BitmapsMovie(2));
  WriteFile(dir.path() / "a" / "three.swf", BitmapsMovie(3));
  BatchOptions options;
  options.json = true;
  options.output_dir = dir.path() / "out";
  options.limits.memory = 5 * Limits::kMiB / 2;
  options.jobs = 1;
  const Outcome one = Batch({dir.path() / "a"}, options);
  fs::remove_all(dir.path() / "out");
  options.jobs = 4;
  const Outcome many = Batch({dir.path() / "a"}, options);
  EXPECT_EQ(many.out, one.out);

  std::istringstream lines(many.out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto j = nlohmann::json::parse(line);
    const bool three = j["path"].get<std::string>().ends_with("three.swf");
    EXPECT_EQ(j["items"].size(), 2u) << line;
    ASSERT_EQ(j["problems"].size(), three ? 1u : 0u) << line;
    if (three) {
      EXPECT_EQ(j["problems"][0]["code"], "out-of-memory");
    }
  }
}

// A listing holds no picture, so pictures that could not all be held at once
// are all listed; saving holds each BMP until it is written, and refuses what
// does not fit.
TEST(Bounds, ListingSpendsNoBudgetOnPicturesItDoesNotHold) {
  TempDir dir;
  WriteFile(dir.path() / "three.swf", BitmapsMovie(3));
  BatchOptions options;
  options.json = true;
  options.limits.memory = 5 * Limits::kMiB / 2;
  const auto listed = nlohmann::json::parse(Batch({dir.path() / "three.swf"}, options).out);
  EXPECT_EQ(listed["items"].size(), 3u);
  EXPECT_EQ(listed["problems"].size(), 0u) << listed.dump();
  options.output_dir = dir.path() / "out";
  const auto saved = nlohmann::json::parse(Batch({dir.path() / "three.swf"}, options).out);
  EXPECT_EQ(saved["items"].size(), 2u);
  ASSERT_EQ(saved["problems"].size(), 1u);
  EXPECT_EQ(saved["problems"][0]["code"], "out-of-memory");
}

TEST(SharedMemoryBudgetTest, BookingsBesideOthersStayWithinTheLimitAndAMovieAloneGetsAll) {
  Limits limits;
  limits.memory = 100;
  SharedMemoryBudget memory(limits, 8);
  auto a = std::make_optional(memory.Admit(30));
  SharedMemoryBudget::Share b = memory.Admit(30);
  EXPECT_TRUE(a->Book(30, 0));
  EXPECT_TRUE(b.Book(5, 5));  // 95 and 5 of scratch: exactly the limit
  EXPECT_FALSE(b.NeedsToRunAlone());
  EXPECT_FALSE(b.Book(6, 0));
  EXPECT_TRUE(b.NeedsToRunAlone());
  EXPECT_FALSE(a->NeedsToRunAlone());
  a.reset();
  // b is alone now: it may have what it would have by itself.
  EXPECT_TRUE(b.Book(500, 0));
  EXPECT_EQ(memory.Peak(), 535u);
}

TEST(SharedMemoryBudgetTest, AMovieLargerThanTheLimitWaitsAndRunsAloneAndNoOneOvertakesIt) {
  Limits limits;
  limits.memory = 100;
  SharedMemoryBudget memory(limits, 8);
  auto small = std::make_optional(memory.Admit(40));
  std::atomic<bool> big_in{false}, late_in{false}, big_alone{false};
  std::atomic<bool> release_big{false};
  std::thread big([&] {
    SharedMemoryBudget::Share share = memory.Admit(150);
    big_alone = share.Alone();
    big_in = true;
    while (!release_big) std::this_thread::sleep_for(1ms);
  });
  std::this_thread::sleep_for(100ms);  // time to start waiting
  std::thread late([&] {
    SharedMemoryBudget::Share share = memory.Admit(10);  // fits, but waits behind the big one
    late_in = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(big_in);
  EXPECT_FALSE(late_in);
  small.reset();
  while (!big_in) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(big_alone);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(late_in) << "admitted beside a movie that runs alone";
  release_big = true;
  big.join();
  late.join();
  EXPECT_TRUE(late_in);
  EXPECT_EQ(memory.AloneAdmissions(), 1u);
}

TEST(SharedMemoryBudgetTest, ManyThreadsNeverBookMoreThanTheLimit) {
  Limits limits;
  limits.memory = 1000;
  SharedMemoryBudget memory(limits, 8);
  std::atomic<int> reruns{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int m = 0; m < 100; ++m) {
        const std::uint64_t bytes = static_cast<std::uint64_t>((t * 37 + m * 11) % 200);
        // A walk: 8 items of up to 100 bytes, so that a movie alone stays
        // within the limit too.
        const auto walk = [&](SharedMemoryBudget::Share& share) {
          for (int i = 0; i < 8; ++i) {
            std::this_thread::yield();
            if (!share.Book(static_cast<std::uint64_t>((m + i * 7) % 101), 0)) return false;
          }
          return true;
        };
        bool done;
        {
          SharedMemoryBudget::Share share = memory.Admit(bytes);
          done = walk(share);
        }
        if (!done) {
          ++reruns;
          SharedMemoryBudget::Share share = memory.AdmitAlone(bytes);
          EXPECT_TRUE(walk(share));
        }
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_LE(memory.Peak(), 1000u);
  std::printf("[ shared  ] peak %llu of 1000, %d reruns alone\n", static_cast<unsigned long long>(memory.Peak()),
              reruns.load());
}

TEST(OrderedRun, ResultsComeInTheOrderOfTheTasksAndAFailureStopsTheRun) {
  std::vector<std::size_t> delivered;
  std::atomic<int> running{0}, most{0};
  RunInOrder<std::size_t>(
      200, 4,
      [&](std::size_t i) {
        const int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 500));
        --running;
        return i * i;
      },
      [&](std::size_t i, std::size_t result) {
        EXPECT_EQ(result, i * i);
        delivered.push_back(i);
      });
  ASSERT_EQ(delivered.size(), 200u);
  for (std::size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], i);
  EXPECT_LE(most.load(), 4);

  std::size_t last = 0;
  EXPECT_THROW(RunInOrder<int>(
                   100, 3,
                   [](std::size_t i) {
                     if (i == 10) throw std::runtime_error("task 10");
                     return 0;
                   },
                   [&](std::size_t i, int) { last = i; }),
               std::runtime_error);
  EXPECT_EQ(last, 9u);
}

TEST(CommandLineArchive, UnreadableFilesSayWhyAndSeveralMoviesEndWithASummary) {
  TempDir dir;
  WriteFile(dir.path() / "good.swf", SoundsMovie(2));
  BatchOptions options;
  options.json = true;
  options.output_dir = dir.path() / "out";
  const Outcome r = Batch({dir.path() / "good.swf", dir.path() / "missing.swf"}, options);
  EXPECT_EQ(r.status, 1);
  std::istringstream lines(r.out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  const auto missing = nlohmann::json::parse(second);
  // The window's words stay as they are; the problem and stderr say why.
  EXPECT_EQ(missing["messages"], nlohmann::json::array({"文件访问错误"}));
  EXPECT_EQ(missing["problems"][0]["code"], "file-unreadable");
  EXPECT_EQ(missing["problems"][0]["text"], "文件访问错误（No such file or directory）");
  EXPECT_EQ(r.err, (dir.path() / "missing.swf").string() + ": 文件访问错误（No such file or directory）\n" +
                       r.err.substr(r.err.find("quarrimo-extract: ")));
  EXPECT_TRUE(r.err.ends_with(" s\n"));
  EXPECT_TRUE(r.err.substr(r.err.find("quarrimo-extract: ")).starts_with("quarrimo-extract: 2 movies, 3 items, 51 bytes written, 1 failed, "))
      << r.err;

  // One movie given as a file: no summary, as before.
  EXPECT_EQ(Batch({dir.path() / "good.swf"}, BatchOptions{}).err, "");
}

}  // namespace
}  // namespace quarrimo
