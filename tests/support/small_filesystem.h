// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file system of its own for a test of saving: a tmpfs of a few pages (to
// fill), or one mounted read-only. Mounting needs root (or CAP_SYS_ADMIN),
// and Linux; where it cannot be had, `why_not` says so and the test skips.

#include <filesystem>
#include <string>

#if defined(__linux__)
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#endif

#include "temp_dir.h"

namespace quarrimo::test {

class SmallFilesystem {
 public:
  // `bytes`: its size; `read_only`: mounted so that nothing can be written.
  SmallFilesystem(std::size_t bytes, bool read_only) {
#if defined(__linux__)
    const std::string options = "size=" + std::to_string(bytes);
    const unsigned long flags = read_only ? MS_RDONLY : 0;
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", flags, options.c_str()) == 0)
      mounted_ = true;
    else
      why_not_ = std::string("cannot mount a tmpfs to fill (needs root): ") + std::strerror(errno);
#else
    static_cast<void>(bytes);
    static_cast<void>(read_only);
    why_not_ = "mounting a tmpfs to fill needs Linux";
#endif
  }
  ~SmallFilesystem() {
#if defined(__linux__)
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
#endif
  }
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_{"quarrimo-fs-"};
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace quarrimo::test
