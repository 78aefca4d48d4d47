// SPDX-License-Identifier: GPL-3.0-or-later
// Names from outside, made safe, are files Windows keeps under exactly that
// name: no device, no parent folder, no trailing dot or space dropped. A
// batch of movies with such names saves everything inside -o.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "cli/batch.h"
#include "extract/item_files.h"
#include "movie_fixture.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

// Saves files under awkward names in a temporary folder and lists the folder afterwards, so that
// the name the file system really kept is compared with the one asked for. One test passes single
// names through SafeName, the other runs a whole batch and checks the folders it makes. Each test
// works below its own root_, which is removed at the end.
class SafeNamesOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quarrimo-names-" + std::to_string(std::random_device()()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(Utf8FromPath(entry.path().filename()));
    return names;
  }

  fs::path root_;
};

TEST_F(SafeNamesOnWindows, EverySafeNameIsAFileOfThatName) {
  const std::uint8_t byte[] = {7};
  // Covers names of dots and blanks, trailing dots and blanks, device names in mixed case with and
  // without an extension, and a backslash, which would split the name into a folder and a file.
  for (const char* name : {"..", "...", ". .", "a.", "tune. ", "CON", "nul.txt", "Aux .bmp", "COM1", "lpt9.swf",
                           "CONOUT$", "a\\b"}) {
    const std::string safe = SafeName(name);
    // A folder for each name, so that the listing must hold exactly one entry.
    const fs::path folder = root_ / std::to_string(std::random_device()());
    fs::create_directories(folder);
    SaveNewFileAtomically(folder / PathFromUtf8(safe), std::span<const std::uint8_t>(byte));
    EXPECT_EQ(Listing(folder), std::set<std::string>{safe}) << name;
    EXPECT_EQ(ReadWholeFile(folder / PathFromUtf8(safe)).size(), 1u) << name;
  }
}

TEST_F(SafeNamesOnWindows, MoviesWithDotNamesSaveInsideTheOutputFolder) {
  const fs::path in = root_ / "in";
  fs::create_directories(in);
  const test::Bytes movie = test::OneSoundMovie();
  for (const char* name : {"...swf", "a..swf", "b.swf"})
    SaveNewFileAtomically(in / name, std::span<const std::uint8_t>(movie));
  // "box" holds nothing but the output folder, so anything saved one level too high shows up in
  // its listing.
  const fs::path out = root_ / "box" / "out";
  std::ostringstream os;
  BatchOptions options;
  options.output_dir = out;
  EXPECT_EQ(RunBatch({in}, options, os), 0) << os.str();
  // Each folder is named after the movie without ".swf": "...swf" leaves "..", which becomes "__",
  // and "a..swf" leaves "a.", which becomes "a_".
  EXPECT_EQ(Listing(out), (std::set<std::string>{"__", "a_", "b"}));
  for (const char* folder : {"__", "a_", "b"}) EXPECT_EQ(Listing(out / folder), std::set<std::string>{"3.MP3"});
  EXPECT_EQ(Listing(root_ / "box"), std::set<std::string>{"out"});
}

}  // namespace
}  // namespace quarrimo
