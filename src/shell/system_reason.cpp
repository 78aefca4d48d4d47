// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/system_reason.h"

#include <system_error>

#include "platform/file_io.h"

namespace quarrimo {

// Tests the error's dynamic type in order: a system_error gives its code's message, a FileError
// its reason unless empty, and what() covers the rest.
std::string SystemReason(const std::exception& error) {
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message();
  if (const auto* file = dynamic_cast<const FileError*>(&error); file != nullptr && !file->reason().empty())
    return file->reason();
  return error.what();
}

}  // namespace quarrimo
