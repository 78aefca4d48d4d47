// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_dirs.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace quarrimo {
namespace fs = std::filesystem;
namespace {

#ifndef _WIN32
// A relative value is not usable: it would depend on the folder the program
// happens to be started from, so it counts as unset.
fs::path AbsoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  fs::path path(value);
  return path.is_absolute() ? path : fs::path();
}

fs::path HomeDir() {
  if (fs::path home = AbsoluteFromEnv("HOME"); !home.empty()) return home;
  // Started without HOME (from a service manager, say): ask the user database.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0')
    return entry->pw_dir;
  throw std::runtime_error("no home folder for the per-user files");
}
#endif

}  // namespace

#ifdef _WIN32
fs::path UserDataDir() { return UserConfigDir(); }

fs::path UserConfigDir() {
  // The wide form: the narrow one loses names outside the ANSI code page.
  if (const wchar_t* appdata = _wgetenv(L"APPDATA"); appdata != nullptr && *appdata != L'\0') return appdata;
  throw std::runtime_error("no APPDATA folder for the per-user files");
}
#else
fs::path UserDataDir() {
  if (fs::path dir = AbsoluteFromEnv("XDG_DATA_HOME"); !dir.empty()) return dir;
  return HomeDir() / ".local" / "share";
}

fs::path UserConfigDir() {
  if (fs::path dir = AbsoluteFromEnv("XDG_CONFIG_HOME"); !dir.empty()) return dir;
  return HomeDir() / ".config";
}
#endif

void CreateUserFolder(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  const fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) CreateUserFolder(parent);
  if (fs::create_directory(dir, ec)) {
    fs::permissions(dir, fs::perms::owner_all, ec);
    return;
  }
  if (ec) throw fs::filesystem_error("cannot create folder", dir, ec);
}

}  // namespace quarrimo
