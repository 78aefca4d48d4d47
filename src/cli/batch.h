// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's work: open each movie, list its items, save them.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "extract/frame_choice.h"
#include "extract/item.h"
#include "extract/item_files.h"
#include "platform/limits.h"

namespace quarrimo {

struct BatchOptions {
  bool json = false;
  std::optional<std::filesystem::path> output_dir;
  // A file that is already there: refused as a problem of its item (the
  // other items are still saved), replaced (--force) or passed over in
  // silence (--skip-existing).
  ExistingFile existing = ExistingFile::kRefuse;
  bool progress = false;  // draw a progress bar on stderr
  unsigned jobs = 1;      // movies opened at once; for one movie, threads making its items
  // The memory limit, which the movies opened at once share.
  Limits limits;
  bool all_media = false;  // list and save every medium (full mode)
  // Threads that make full mode's items while they are saved; 0: `jobs`
  // for one movie, one each when there are several.
  unsigned make_threads = 0;
  ItemFamilies families = AllFamilies();  // --kinds
  double scale = 1;                       // --scale: of full mode's pictures of shapes and frames
  std::optional<FrameRequest> frames;     // --frames, --transparent, --quality (full mode)
};

// --kinds: names of item families (FamilyName), separated by commas, or
// "all"; nothing when a name is none of them or the list is empty.
std::optional<ItemFamilies> ParseKinds(const std::string& list);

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
