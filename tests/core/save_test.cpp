// SPDX-License-Identifier: GPL-3.0-or-later
// Saving never loses data: a save that fails or is cut short leaves the file
// that was there before unchanged and nothing half-written under its name.
// The failures are ones that also hold for root (the suite runs as root in
// CI, where file permissions stop nothing): a file-size limit stands in for
// a full disk, the same limit's signal for a process killed while writing.

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "fat_mount.h"
#include "platform/file_io.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quarrimo-save-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

const std::vector<std::uint8_t> kPicture(1 << 20, 0x5A);  // bigger than any stdio buffer

// Limits the size of files this process may write, as a full disk would.
void LimitFileSize(rlim_t bytes) {
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Whether this system and the filesystem of `dir` make unnamed files (not in
// a chroot without /proc, nor on every filesystem).
bool UnnamedFilesWork(const fs::path& dir) {
#if defined(O_TMPFILE)
  if (::access("/proc/self/fd", X_OK) != 0) return false;
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
#else
  (void)dir;
  return false;
#endif
}

TEST_F(SaveTest, ReplacesAnExistingFileAndLeavesNothingElse) {
  const fs::path target = dir_ / "12a35.JPG";
  WriteText(target, "old picture");
  SaveFileAtomically(target, kPicture);
  EXPECT_EQ(fs::file_size(target), kPicture.size());
  EXPECT_EQ(Entries(), std::vector<std::string>{"12a35.JPG"});
}

TEST_F(SaveTest, WriteErrorLeavesTheOldFileAndNoTemporaryFile) {
  const fs::path target = dir_ / "7.BMP";
  WriteText(target, "old bitmap");
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);  // the write itself fails, as on a full disk
        LimitFileSize(64 * 1024);
        try {
          SaveFileAtomically(target, kPicture);
        } catch (const FileError& e) {
          // The message names the file: a batch saves many.
          _exit(std::string(e.what()) == "Stream write error in \"" + target.string() + "\": File too large" ? 0 : 2);
        }
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadText(target), "old bitmap");
  EXPECT_EQ(Entries(), std::vector<std::string>{"7.BMP"});
}

TEST_F(SaveTest, ProcessKilledWhileWritingLeavesTheOldFile) {
  const fs::path target = dir_ / "0.MP3";
  WriteText(target, "old sound");
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);  // the file-size signal kills the process mid-write
        LimitFileSize(64 * 1024);
        SaveFileAtomically(target, kPicture);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(ReadText(target), "old sound");
  if (UnnamedFilesWork(dir_)) {
    // The temporary had no name yet: nothing outlives the process.
    EXPECT_EQ(Entries(), std::vector<std::string>{"0.MP3"});
    return;
  }
  // Whatever the killed process left lies under a temporary name only, and
  // the next save into the folder takes it away.
  for (const std::string& name : Entries()) {
    if (name == "0.MP3") continue;
    EXPECT_TRUE(name.starts_with(".0.MP3.") && name.ends_with(kTemporarySuffix)) << name;
  }
  SaveFolder::Make(dir_).RemoveLeftovers();
  EXPECT_EQ(Entries(), std::vector<std::string>{"0.MP3"});
}

TEST_F(SaveTest, TargetThatCannotBeCreatedLeavesNoFile) {
  struct Case {
    const char* name;
    fs::path target;
    const char* error_start;
  };
  WriteText(dir_ / "plain-file", "not a folder");
  fs::create_directories(dir_ / "3.WAV" / "inside");  // a folder where the file should go
  const Case cases[] = {
      {"parent is a regular file", dir_ / "plain-file" / "5.WAV", "Cannot create file"},
      {"parent does not exist", dir_ / "missing" / "5.WAV", "Cannot create file"},
      {"name taken by a folder", dir_ / "3.WAV", "Cannot create file"},
  };
  for (const Case& c : cases) {
    try {
      SaveFileAtomically(c.target, kPicture);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const FileError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.error_start)) << c.name << ": " << e.what();
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"3.WAV", "plain-file"})) << c.name;
  }
  EXPECT_EQ(ReadText(dir_ / "plain-file"), "not a folder");
  EXPECT_TRUE(fs::is_directory(dir_ / "3.WAV" / "inside"));
}

const std::pair<const char*, NewFileMethod> kNewFileMethods[] = {
    {"unnamed file", NewFileMethod::kUnnamedFile},
    {"linked temporary", NewFileMethod::kLinkedTemporary},
    {"renamed temporary", NewFileMethod::kRenamedTemporary},
    {"checked rename", NewFileMethod::kCheckedRename},
};

void SaveNew(const fs::path& path, std::span<const std::uint8_t> bytes, NewFileMethod method) {
  const std::span<const std::uint8_t> pieces[] = {bytes};
  SaveNewFileAtomically(path, pieces, method);
}

TEST_F(SaveTest, NewFileIsCreatedWholeAndAlone) {
  for (const auto& [method_name, method] : kNewFileMethods) {
    const fs::path target = dir_ / (std::string(method_name) + ".JPG");
    SaveNew(target, kPicture, method);
    EXPECT_EQ(ReadText(target), std::string(kPicture.begin(), kPicture.end())) << method_name;
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"checked rename.JPG", "linked temporary.JPG", "renamed temporary.JPG",
                                                 "unnamed file.JPG"}));
}

TEST_F(SaveTest, NewFileRefusesATakenNameAndLeavesWhatHasIt) {
  WriteText(dir_ / "file.JPG", "old picture");
  fs::create_directory(dir_ / "folder.JPG");
  fs::create_symlink(dir_ / "nowhere.JPG", dir_ / "dangling.JPG");  // never followed to create its target
  const auto before = Entries();
  for (const auto& [method_name, method] : kNewFileMethods) {
    for (const char* name : {"file.JPG", "folder.JPG", "dangling.JPG"}) {
      const fs::path target = dir_ / name;
      try {
        SaveNew(target, kPicture, method);
        ADD_FAILURE() << method_name << ", " << name << ": no error";
      } catch (const FileExistsError& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + target.string() + "\" exists; use --force to overwrite it");
      }
      EXPECT_EQ(Entries(), before) << method_name << ", " << name;
    }
  }
  EXPECT_EQ(ReadText(dir_ / "file.JPG"), "old picture");
  EXPECT_TRUE(fs::is_empty(dir_ / "folder.JPG"));
}

TEST_F(SaveTest, NewFileWriteErrorLeavesNoFile) {
  for (const auto& [method_name, method] : kNewFileMethods) {
    EXPECT_EXIT(
        {
          std::signal(SIGXFSZ, SIG_IGN);
          LimitFileSize(64 * 1024);
          try {
            SaveNew(dir_ / "7.BMP", kPicture, method);
          } catch (const FileExistsError&) {
            _exit(3);
          } catch (const FileError& e) {
            _exit(std::string(e.what()).starts_with("Stream write error") ? 0 : 2);
          }
          _exit(1);
        },
        ::testing::ExitedWithCode(0), "")
        << method_name;
    EXPECT_EQ(Entries(), std::vector<std::string>{}) << method_name;
  }
}

// A process killed while it writes a new file leaves nothing under the
// file's name, whichever way it saves; what it leaves under a temporary name
// the next save into the folder removes.
TEST_F(SaveTest, NewFileKilledWhileWritingLeavesNothingUnderItsName) {
  for (const auto& [method_name, method] : kNewFileMethods) {
    SCOPED_TRACE(method_name);
    EXPECT_EXIT(
        {
          std::signal(SIGXFSZ, SIG_DFL);
          LimitFileSize(64 * 1024);
          SaveNew(dir_ / "2.BIN", kPicture, method);
          _exit(0);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");
    for (const std::string& name : Entries())
      EXPECT_TRUE(name.starts_with(".2.BIN.") && name.ends_with(kTemporarySuffix)) << name;
    SaveFolder::Make(dir_).RemoveLeftovers();
    EXPECT_EQ(Entries(), std::vector<std::string>{});
  }
}

// Only temporaries that nobody writes any more are removed: not one whose
// writer still holds its lock, nor anything that merely looks like one.
TEST_F(SaveTest, LeftoversAreTheAbandonedTemporariesAlone) {
  const std::string suffix = kTemporarySuffix;
  const std::string abandoned = ".5.JPG.4242-1" + suffix;
  const std::string written = ".6.JPG.4242-2" + suffix;
  WriteText(dir_ / abandoned, "cut short");
  WriteText(dir_ / written, "being written");
  const int writer = ::open((dir_ / written).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);  // as a save under way holds it
  const std::vector<std::string> not_ours = {".7.JPG.part", "8.JPG" + suffix, ".folder" + suffix, ".link" + suffix};
  WriteText(dir_ / not_ours[0], "another program's");
  WriteText(dir_ / not_ours[1], "a file named so");
  fs::create_directory(dir_ / not_ours[2]);
  fs::create_symlink(dir_ / written, dir_ / not_ours[3]);

  EXPECT_EQ(SaveFolder::Make(dir_).RemoveLeftovers(), 1u);
  EXPECT_FALSE(fs::exists(dir_ / abandoned));
  EXPECT_EQ(ReadText(dir_ / written), "being written");
  for (const std::string& name : not_ours) EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / name))) << name;
  ::close(writer);
  EXPECT_EQ(SaveFolder::Make(dir_).RemoveLeftovers(), 1u);
  EXPECT_FALSE(fs::exists(dir_ / written));
}

// The folders below a SaveFolder are never reached through a link: a link in
// place of one is refused wherever it leads, and a folder swapped for a link
// after it was opened still gets the file. The folder it starts from is the
// one the caller names, links and all.
TEST_F(SaveTest, FoldersBelowASaveFolderAreNeverLinks) {
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(dir_ / "out" / "inside");
  fs::create_symlink(dir_ / "elsewhere", dir_ / "out" / "away");
  fs::create_symlink("inside", dir_ / "out" / "within");
  fs::create_symlink(dir_ / "nowhere", dir_ / "out" / "dangling");
  const SaveFolder out = SaveFolder::Make(dir_ / "out");
  for (const char* name : {"away", "within", "dangling"}) {
    try {
      out.Below(fs::path(name) / "5");
      ADD_FAILURE() << name << ": no error";
    } catch (const FolderIsLinkError& e) {
      EXPECT_EQ(e.folder(), dir_ / "out" / name);
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  const SaveFolder deep = out.Below("a/b");
  SaveNew(dir_ / "out" / "a" / "b" / "1.BIN", kPicture, NewFileMethod::kUnnamedFile);
  fs::rename(dir_ / "out" / "a" / "b", dir_ / "out" / "a" / "moved");
  fs::create_symlink(dir_ / "elsewhere", dir_ / "out" / "a" / "b");
  const std::span<const std::uint8_t> pieces[] = {kPicture};
  SaveNewFileAtomically(deep, "2.BIN", pieces);
  SaveFileAtomically(deep, "1.BIN", pieces);
  EXPECT_EQ(fs::file_size(dir_ / "out" / "a" / "moved" / "2.BIN"), kPicture.size());
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));

  fs::create_symlink(dir_ / "elsewhere", dir_ / "chosen");
  SaveNewFileAtomically(SaveFolder::Make(dir_ / "chosen"), "3.BIN", pieces);
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "3.BIN"));
}

// On FAT (no unnamed files, no hard links) a save that is cut short leaves
// the old file or nothing under the file's name, never part of the new one:
// the temporary is renamed into place only when it is whole, and the next
// save into the folder removes what the killed one left.
class FatSaveTest : public ::testing::TestWithParam<test::FatMount::Driver> {};

TEST_P(FatSaveTest, NothingHalfWrittenUnderAFilesName) {
  std::string why;
  const std::unique_ptr<test::FatMount> fat = test::FatMount::Mount(GetParam(), why);
  if (!fat) GTEST_SKIP() << test::FatMount::Name(GetParam()) << ": " << why;
  const fs::path dir = fat->path();
  // The FUSE driver keeps a file removed while open as ".fuse_hidden…" until
  // it is closed: that is its own, not ours.
  const auto entries = [&dir] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (!e.path().filename().string().starts_with(".fuse_hidden")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_FALSE(UnnamedFilesWork(dir));

  SaveNewFileAtomically(dir / "1.JPG", kPicture);
  SaveFileAtomically(dir / "1.JPG", kPicture);
  EXPECT_THROW(SaveNewFileAtomically(dir / "1.JPG", kPicture), FileExistsError);
  EXPECT_EQ(entries(), std::vector<std::string>{"1.JPG"});

  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    EXPECT_EXIT(
        {
          std::signal(SIGXFSZ, SIG_DFL);
          LimitFileSize(256 * 1024);
          if (replacing)
            SaveFileAtomically(dir / "1.JPG", std::vector<std::uint8_t>(2 << 20, 0x33));
          else
            SaveNewFileAtomically(dir / "2.BIN", kPicture);
          _exit(0);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_FALSE(fs::exists(dir / "2.BIN"));
    EXPECT_EQ(test::ReadFile(dir / "1.JPG"), kPicture);
  }
  const std::vector<std::string> left = entries();
  ASSERT_EQ(left.size(), 3u);
  for (const std::string& name : left) EXPECT_TRUE(name == "1.JPG" || name.ends_with(kTemporarySuffix)) << name;
  EXPECT_EQ(SaveFolder::Make(dir).RemoveLeftovers(), 2u);
  EXPECT_EQ(entries(), std::vector<std::string>{"1.JPG"});
}

INSTANTIATE_TEST_SUITE_P(Drivers, FatSaveTest,
                         ::testing::Values(test::FatMount::Driver::kKernel, test::FatMount::Driver::kFuse),
                         [](const ::testing::TestParamInfo<test::FatMount::Driver>& driver) {
                           return std::string(driver.param == test::FatMount::Driver::kKernel ? "KernelVfat"
                                                                                              : "Fusefat");
                         });

// A name near the 255-byte limit must not fail because the temporary beside
// it would have a longer one.
TEST_F(SaveTest, NameNearTheLengthLimitIsSaved) {
  const std::string name = std::string(251, 'n') + ".BMP";
  SaveFileAtomically(dir_ / name, kPicture);
  SaveFileAtomically(dir_ / name, kPicture);
  EXPECT_EQ(Entries(), std::vector<std::string>{name});
  fs::remove(dir_ / name);
  for (const auto& [method_name, method] : kNewFileMethods) {
    SaveNew(dir_ / name, kPicture, method);
    EXPECT_EQ(Entries(), std::vector<std::string>{name}) << method_name;
    fs::remove(dir_ / name);
  }
}

// More pieces than one writev takes, empty ones among them (first and last
// too), each byte telling where it came from.
TEST_F(SaveTest, PiecesAreWrittenInOrder) {
  std::vector<std::vector<std::uint8_t>> storage;
  std::vector<std::uint8_t> joined;
  for (int i = 0; i < 2 * IOV_MAX + 7; ++i) {
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(i % 5 == 0 ? 0 : i % 7 + 1), static_cast<std::uint8_t>(i));
    joined.insert(joined.end(), piece.begin(), piece.end());
    storage.push_back(std::move(piece));
  }
  storage.emplace_back();
  const std::vector<std::span<const std::uint8_t>> pieces(storage.begin(), storage.end());
  const std::string expected(joined.begin(), joined.end());

  SaveFileAtomically(dir_ / "replaced", pieces);
  EXPECT_EQ(ReadText(dir_ / "replaced"), expected);
  for (const auto& [method_name, method] : kNewFileMethods) {
    SaveNewFileAtomically(dir_ / method_name, pieces, method);
    EXPECT_EQ(ReadText(dir_ / method_name), expected) << method_name;
  }
  SaveNewFileAtomically(dir_ / "no pieces", BytePieces{});
  EXPECT_EQ(fs::file_size(dir_ / "no pieces"), 0u);
}

// Today's umask would give 0644 (or so); a replaced file keeps its own bits,
// also those the umask takes away and a read-only one.
TEST_F(SaveTest, ReplacedFileKeepsItsPermissionBits) {
  for (const mode_t mode : {0600, 0666, 0444, 0750}) {
    const fs::path target = dir_ / ("mode-" + std::to_string(mode));
    WriteText(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    SaveFileAtomically(target, kPicture);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), kPicture.size());
  }
}

}  // namespace
}  // namespace quarrimo
