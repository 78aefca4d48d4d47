// SPDX-License-Identifier: GPL-3.0-or-later
// Saving as Windows does it (the standard C++ and stdio path of
// platform/file_io.cpp, and folder_entries_win.cpp): a new file appears
// whole under its name by every method, a taken name is refused, a rename
// never replaces, and the leftovers of a save cut short are removed while
// one still open is not; a folder is known by its volume and number.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/folder_entries.h"
#include "platform/open_file.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

// Runs the saving, renaming and clean-up functions on a real temporary folder and checks both what
// they report and what is left on disk. Each test has its own dir_, made in SetUp and removed in
// TearDown. Write and Read go through plain streams, so files are prepared and checked without the
// code under test, and Entries gives the complete sorted listing, in which a forgotten temporary
// would show.
class WindowsSaving : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quarrimo-saving-" + std::to_string(std::random_device()()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // The order of a directory walk is unspecified, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The stream is a temporary and closes at the end of the statement, so the file is complete and
  // no longer open when the next call uses it.
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  fs::path dir_;
};

const std::vector<std::uint8_t> kBytes(300000, 0x5A);

TEST_F(WindowsSaving, NewFilesAppearWholeByEveryMethodAndTakenNamesAreRefused) {
  const std::span<const std::uint8_t> pieces[] = {kBytes};
  const std::pair<const char*, NewFileMethod> methods[] = {{"linked", NewFileMethod::kLinkedTemporary},
                                                           {"renamed", NewFileMethod::kRenamedTemporary},
                                                           {"checked", NewFileMethod::kCheckedRename}};
  Write(dir_ / "taken.JPG", "old");
  // A folder takes a name just as a file does, and each method has to refuse both.
  fs::create_directory(dir_ / "folder.JPG");
  for (const auto& [name, method] : methods) {
    SCOPED_TRACE(name);
    SaveNewFileAtomically(dir_ / (std::string(name) + ".JPG"), pieces, method);
    EXPECT_EQ(Read(dir_ / (std::string(name) + ".JPG")), std::string(kBytes.begin(), kBytes.end()));
    for (const char* taken : {"taken.JPG", "folder.JPG"})
      EXPECT_THROW(SaveNewFileAtomically(dir_ / taken, pieces, method), FileExistsError) << taken;
  }
  EXPECT_EQ(Read(dir_ / "taken.JPG"), "old");
  // An exact list: three new files and the two names taken before, with no temporary left by the
  // successful or the refused saves.
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"checked.JPG", "folder.JPG", "linked.JPG", "renamed.JPG", "taken.JPG"}));
}

TEST_F(WindowsSaving, ARenameThatMustNotReplaceLeavesBothFiles) {
  Write(dir_ / "a", "a");
  Write(dir_ / "b", "b");
  EXPECT_EQ(RenameWithoutReplacing(dir_ / "a", dir_ / "b"), std::errc::file_exists);
  EXPECT_EQ(Read(dir_ / "a"), "a");
  EXPECT_EQ(Read(dir_ / "b"), "b");
  // An empty error code converts to false, so this means the rename succeeded.
  EXPECT_FALSE(RenameWithoutReplacing(dir_ / "a", dir_ / "c"));
  EXPECT_EQ(Read(dir_ / "c"), "a");
}

TEST_F(WindowsSaving, LeftoversAreRemovedUnlessTheirFileIsStillOpen) {
  const std::string suffix = kTemporarySuffix;
  Write(dir_ / (".1.JPG.7-1" + suffix), "cut short");
  Write(dir_ / (".2.JPG.7-2" + suffix), "being written");
  // Starts with a dot like the others but lacks the temporary suffix, so it has to survive both
  // clean-ups.
  Write(dir_ / ".3.JPG.part", "not ours");
  // Append mode keeps the contents, and the handle stays open to play the part of a save still
  // running.
  std::FILE* writer = OpenFile(dir_ / (".2.JPG.7-2" + suffix), "ab");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(SaveFolder::Make(dir_).RemoveLeftovers(), 1u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{".2.JPG.7-2" + suffix, ".3.JPG.part"}));
  std::fclose(writer);
  // With the handle closed, the same file now counts as a leftover.
  EXPECT_EQ(SaveFolder::Make(dir_).RemoveLeftovers(), 1u);
  EXPECT_EQ(Entries(), std::vector<std::string>{".3.JPG.part"});
}

TEST_F(WindowsSaving, FoldersBelowASaveFolderAreMadeAndKnownByTheirIdentity) {
  const SaveFolder out = SaveFolder::Make(dir_ / "out");
  const SaveFolder deep = out.Below("5/7");
  EXPECT_TRUE(deep.made());
  EXPECT_TRUE(fs::is_directory(dir_ / "out" / "5" / "7"));
  // made() tells whether this call created the folder; the second time it was already there.
  EXPECT_FALSE(out.Below("5/7").made());
  EXPECT_FALSE(IsLink(dir_ / "out" / "5"));
  // Two spellings of one folder, "5" and "5/7/..", have to give the same identity, so paths are
  // not compared as text.
  EXPECT_EQ(IdentityOf(dir_ / "out" / "5"), IdentityOf(dir_ / "out" / "5" / "7" / ".."));
  EXPECT_NE(IdentityOf(dir_ / "out" / "5"), IdentityOf(dir_ / "out" / "5" / "7"));
  // A folder that does not exist gives an empty result, not an exception.
  EXPECT_FALSE(IdentityOf(dir_ / "nowhere"));
}

}  // namespace
}  // namespace quarrimo
