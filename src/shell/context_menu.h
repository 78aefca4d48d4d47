// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file manager's context-menu entry that starts Quarrimo with the clicked
// file's path, and the settings marker that records a first normal close.
// Failures throw ShellError carrying the platform's text.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarrimo {

class ShellError : public std::runtime_error {
 public:
  // `text`: what could not be done, as the user is told; `reason`: the
  // system's own words for why, put after it when there are any.
  explicit ShellError(const std::string& text, const std::string& reason = {})
      : std::runtime_error(reason.empty() ? text : text + ": " + reason) {}
};

// Writes (or rewrites) the entry so that it starts `exe_path` with the file.
void AddContextMenuEntry(const std::filesystem::path& exe_path);
// Removes the entry; reports nothing, also when there was none.
void RemoveContextMenuEntry();

}  // namespace quarrimo
