// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/folder_entries.h"

namespace quarrimo {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat st {};
  // stat resolves links, so a link that leads nowhere fails here and has no identity.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsLink(const std::filesystem::path& path) {
  struct stat st {};
  // lstat examines the entry itself; a missing or unreadable path counts as no link.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::error_code RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EEXIST in the generic category compares equal to std::errc::file_exists, which the header
  // promises for a taken name.
  return {errno, std::generic_category()};
#else
  (void)from;
  (void)to;
  // Neither path is touched here, so `from` keeps its name.
  return std::make_error_code(std::errc::operation_not_supported);
#endif
}

}  // namespace quarrimo
