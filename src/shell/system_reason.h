// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's own words for why an operation failed, to follow the user's
// text in a ShellError.

#include <exception>
#include <string>

namespace quarrimo {

// For a std::system_error (std::filesystem's errors among them), the text of
// its code; for a FileError, the reason it carries; else what() itself.
// Never the paths that the exception's full text may name.
std::string SystemReason(const std::exception& error);

}  // namespace quarrimo
