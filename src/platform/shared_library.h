// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shared library loaded at run time (dlopen, LoadLibrary), and where the
// running program lies, to find the libraries that come with it.

#include <filesystem>
#include <memory>
#include <string>

namespace quarrimo {

class SharedLibrary {
 public:
  // Loads the library at `path` (an absolute path: no search of the system's
  // folders). Nothing, with `error` saying why, when it cannot be loaded.
  static std::unique_ptr<SharedLibrary> Open(const std::filesystem::path& path, std::string& error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of the exported `name`, nullptr when there is none.
  void* Symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// The folder of the running program's executable; empty when the system
// does not say.
std::filesystem::path ExecutableFolder();

}  // namespace quarrimo
