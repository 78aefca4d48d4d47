// Saving never loses data: a save that fails or is cut short leaves the file
// that was there before unchanged and nothing half-written under its name.
// The failures are ones that also hold for root (the suite runs as root in
// CI, where file permissions stop nothing): a file-size limit stands in for
// a full disk, the same limit's signal for a process killed while writing.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
          _exit(std::string(e.what()).starts_with("Stream write error") ? 0 : 2);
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
  // Whatever the killed process left lies under a temporary name only.
  for (const std::string& name : Entries()) {
    if (name == "0.MP3") continue;
    EXPECT_TRUE(name.starts_with(".0.MP3.") && name.ends_with(".part")) << name;
  }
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

}  // namespace
}  // namespace quarrimo
