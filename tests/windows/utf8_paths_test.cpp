// SPDX-License-Identifier: GPL-3.0-or-later
// File names outside every ANSI code page (Chinese, here) open, save and
// come back in the JSON as UTF-8: the core hands every name to Windows as
// UTF-16, never through the ANSI functions.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "cli/batch.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "movie_fixture.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "recording_front_end.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

// A fresh folder named in Chinese under the temporary folder, one for each
// test: ctest runs them side by side, each in a process of its own.
class ChineseFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / (L"quarrimo-路径测试-" + std::to_wstring(std::random_device()()));
    fs::remove_all(root_);
    dir_ = root_ / L"影片";
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Whether the folder holds an entry of exactly this UTF-16 name.
  static bool Lists(const fs::path& folder, const std::wstring& name) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().wstring() == name) return true;
    return false;
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(ChineseFolder, UnicodeNamesConvertBothWays) {
  const std::string utf8 = "C:\\\xE5\xBD\xB1\xE7\x89\x87\\\xE6\xB5\x8B\xE8\xAF\x95.swf";  // C:\影片\测试.swf
  EXPECT_EQ(PathFromUtf8(utf8).wstring(), L"C:\\影片\\测试.swf");
  EXPECT_EQ(Utf8FromPath(fs::path(L"C:\\影片\\测试.swf")), utf8);
}

TEST_F(ChineseFolder, MovieSavedOpenedAndItsItemsSavedUnderChineseNames) {
  const fs::path movie = dir_ / L"测试.swf";
  const test::Bytes bytes = test::OneSoundMovie();
  SaveNewFileAtomically(movie, std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(Lists(dir_, L"测试.swf"));
  EXPECT_EQ(ReadWholeFile(movie), bytes);

  Catalogue catalogue;
  test::RecordingFrontEnd ui;
  SwfExtractor extractor(catalogue, ui);
  ASSERT_TRUE(extractor.ExtractSwf(movie));
  EXPECT_EQ(ui.lines, std::vector<std::string>{"3.MP3"});

  const fs::path out = dir_ / L"输出";
  std::ostringstream json;
  BatchOptions options;
  options.json = true;
  options.output_dir = out;
  ASSERT_EQ(RunBatch({movie}, options, json), 0);
  const auto j = nlohmann::json::parse(json.str());
  EXPECT_EQ(j["path"], Utf8FromPath(movie));
  EXPECT_NE(j["path"].get<std::string>().find("\xE6\xB5\x8B\xE8\xAF\x95.swf"), std::string::npos);  // 测试.swf
  ASSERT_EQ(j["items"].size(), 1u);
  EXPECT_EQ(PathFromUtf8(j["items"][0]["file"].get<std::string>()), out / L"3.MP3");
  EXPECT_TRUE(Lists(dir_, L"输出"));
  EXPECT_EQ(ReadWholeFile(out / L"3.MP3").size(), j["items"][0]["size"].get<std::size_t>());
}

// The Windows build saves through the C runtime rather than file
// descriptors: replacing, refusing a taken name and failing leave what the
// Linux build leaves.
TEST_F(ChineseFolder, SavesReplaceRefuseAndFailAsOnLinux) {
  const fs::path target = dir_ / L"图片.jpg";
  const std::uint8_t first[] = {1, 2, 3};
  const std::uint8_t second[] = {4, 5};
  SaveNewFileAtomically(target, std::span<const std::uint8_t>(first));
  EXPECT_THROW(SaveNewFileAtomically(target, std::span<const std::uint8_t>(second)), FileExistsError);
  EXPECT_EQ(ReadWholeFile(target), std::vector<std::uint8_t>(std::begin(first), std::end(first)));

  SaveFileAtomically(target, std::span<const std::uint8_t>(second));
  EXPECT_EQ(ReadWholeFile(target), std::vector<std::uint8_t>(std::begin(second), std::end(second)));

  EXPECT_THROW(SaveFileAtomically(dir_ / L"没有" / L"x.jpg", std::span<const std::uint8_t>(second)), FileError);
  EXPECT_THROW(ReadWholeFile(dir_ / L"没有.swf"), FileError);
  // Nothing but the file itself: no temporary left over by any of the saves.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace quarrimo
