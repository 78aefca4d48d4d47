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
  unsigned jobs = 1;      // movies opened at once
  // The memory limit, which the movies opened at once share.
  Limits limits;
  bool all_media = false;  // list and save every medium (full mode)
};

// Returns `name` when it is not in `used`, else the name with "-2", "-3"...
// before its extension; records the result in `used`.
std::string UniqueName(std::set<std::string>& used, const std::string& name);

// Processes the movies that `arguments` name (files, and the movies in
// folders; see ScanMovies) and prints each one's listing to `out` and its
// messages to `err`, in order, however many are opened at once. A run over
// folders or several movies ends with a summary on `err`. Returns the exit
// status: 0 when every folder was read, every movie opened and every item to
// save was written, 1 otherwise.
int RunBatch(const std::vector<std::filesystem::path>& arguments, const BatchOptions& options, std::ostream& out,
             std::ostream& err);
// The same with messages on standard error.
int RunBatch(const std::vector<std::filesystem::path>& arguments, const BatchOptions& options, std::ostream& out);

}  // namespace quarrimo
