// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/open_file.h"

namespace quarrimo {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  const std::string m(mode);
  if (m.find('x') == std::string::npos) {
    const std::wstring wide_mode(m.begin(), m.end());
    return _wfopen(path.c_str(), wide_mode.c_str());
  }
  // The C runtime Windows ships with (msvcrt) knows no "x": the exclusive
  // creation goes through _wopen's O_EXCL, which reports a taken name as
  // EEXIST as fopen does.
  const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    _close(fd);
    _wunlink(path.c_str());  // the name was claimed for a file that never came
    errno = error;
  }
  return file;
}

}  // namespace quarrimo
