// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A FAT filesystem for a test, as a USB stick has one: no unnamed files
// (O_TMPFILE), no hard links, no symbolic links. Mounted from an image by
// the kernel's vfat driver (through a loop device; root only, and only where
// the kernel has the driver) or by fusefat (FUSE, no privileges needed but
// /dev/fuse). Where neither works here, Mount says why and the test skips.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "temp_dir.h"

namespace quarrimo::test {

class FatMount {
 public:
  enum class Driver { kKernel, kFuse };

  // The mounted filesystem, or nullptr with `why` saying what stood in the way.
  static std::unique_ptr<FatMount> Mount(Driver driver, std::string& why) {
    std::unique_ptr<FatMount> fat(new FatMount(driver));
    if (!fat->Run("mkfs.vfat -C " + Quoted(fat->image_) + " 32768", why)) return nullptr;
    if (driver == Driver::kKernel) {
      if (::geteuid() != 0) {
        why = "mounting a loop device takes root";
        return nullptr;
      }
      if (!fat->Run("mount -t vfat -o loop " + Quoted(fat->image_) + " " + Quoted(fat->mount_), why)) return nullptr;
    } else {
      if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why = "no /dev/fuse here";
        return nullptr;
      }
      if (!fat->Run("fusefat -o rw+ " + Quoted(fat->image_) + " " + Quoted(fat->mount_), why)) return nullptr;
    }
    // Mounted means another device than the folder it sits in.
    struct stat inside {}, outside {};
    if (::stat(fat->mount_.c_str(), &inside) != 0 || ::stat(fat->dir_.path().c_str(), &outside) != 0 ||
        inside.st_dev == outside.st_dev) {
      why = "the mount did not take";
      return nullptr;
    }
    fat->mounted_ = true;
    return fat;
  }

  ~FatMount() {
    if (!mounted_) return;
    std::string ignored;
    Run((driver_ == Driver::kKernel ? "umount " : "fusermount -u -z ") + Quoted(mount_), ignored);
  }
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;

  const std::filesystem::path& path() const { return mount_; }
  static const char* Name(Driver driver) { return driver == Driver::kKernel ? "kernel vfat" : "fusefat"; }

 private:
  explicit FatMount(Driver driver) : driver_(driver), image_(dir_.path() / "fat.img"), mount_(dir_.path() / "mnt") {
    std::filesystem::create_directories(mount_);
  }

  static std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

  // Runs `command`; when it fails, `why` gets what it said.
  bool Run(const std::string& command, std::string& why) const {
    const std::filesystem::path log = dir_.path() / "command.log";
    const int status = std::system((command + " >" + Quoted(log) + " 2>&1").c_str());
    if (status == 0) return true;
    std::ifstream in(log);
    why = command + " failed: " + std::string(std::istreambuf_iterator<char>(in), {});
    return false;
  }

  TempDir dir_{"quarrimo-fat-"};
  Driver driver_;
  std::filesystem::path image_;
  std::filesystem::path mount_;
  bool mounted_ = false;
};

}  // namespace quarrimo::test
