#pragma once
// The command line's work: open each movie, list its items, save them.

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/limits.h"

namespace quarrimo {

struct BatchOptions {
  bool json = false;
  std::optional<std::filesystem::path> output_dir;
  bool force = false;
  bool progress = false;  // draw a progress bar on stderr
  Limits limits;
  bool all_media = false;  // list and save every medium (full mode)
};

// Returns `name` when it is not in `used`, else the name with "-2", "-3"...
// before its extension; records the result in `used`.
std::string UniqueName(std::set<std::string>& used, const std::string& name);

// Processes the movies in order; returns the exit status: 0 when every movie
// opened and every item to save was written, 1 otherwise.
int RunBatch(const std::vector<std::filesystem::path>& movies, const BatchOptions& options, std::ostream& out);

}  // namespace quarrimo
