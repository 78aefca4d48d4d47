// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening one movie: read the file, accept its header and decompress it
// (swf/movie.h), then walk its tags into the catalogue, telling the front
// end of every item and, at the end, of what went wrong.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "extract/catalogue.h"
#include "extract/extract_mode.h"
#include "extract/frame_choice.h"
#include "extract/front_end.h"
#include "extract/memory_budget.h"
#include "extract/shared_memory_budget.h"
#include "platform/bytes.h"
#include "platform/limits.h"
#include "platform/movie_bytes.h"
#include "swf/movie.h"
#include "extract/problem_codes.h"
#include "swf/problem.h"

namespace quarrimo {

class SwfExtractor {
 public:
  SwfExtractor(Catalogue& catalogue, FrontEnd& ui, Limits limits = {}, ExtractMode mode = ExtractMode::kDefault)
      : catalogue_(catalogue), ui_(ui), limits_(limits), mode_(mode) {}

  // Opens one movie and fills the catalogue and the resource list. True when
  // the header was accepted and the tags were walked; false when the file was
  // unreadable or is no movie we can read (a problem says which).
  bool ExtractSwf(const std::filesystem::path& path);

  // The same, for a file already in memory (everything after the read).
  bool ExtractSwfFromBytes(ByteView file);

  // The FileLength of the movie opened last (its file's size when it was
  // refused before its version was read), and what its header says (unset
  // when it was refused).
  std::uint32_t SwfSize() const { return file_length_; }
  const std::optional<MovieHeader>& Header() const { return header_; }
  const Limits& limits() const { return limits_; }
  ExtractMode mode() const { return mode_; }
  void SetMode(ExtractMode mode) { mode_ = mode; }
  // Books the items of the walks that follow in `share` as well (a movie
  // opened beside others); nullptr: the limits alone.
  void ShareMemory(SharedMemoryBudget::Share* share) { share_ = share; }
  // For a run that only lists the items, never saving or showing them: no
  // picture is then built or held while the movie is walked (a lossless
  // bitmap's data is only checked, and its BMP made if it is ever asked
  // for). What is listed, with its sizes and problems, stays the same.
  void SetListOnly(bool list_only) { list_only_ = list_only; }
  // The families of items listed (all by default): the others are not
  // listed, and neither are the problems of their tags.
  void SetFamilies(ItemFamilies families) { families_ = families; }
  // The scale of full mode's pictures of shapes (1: a pixel per pixel).
  void SetScale(double scale) { scale_ = scale; }
  // Full mode: pictures of the main timeline's frames too (frame_items.h),
  // at the stage's size times the scale; none when unset.
  void SetFrames(std::optional<FrameRequest> frames) { frames_ = std::move(frames); }

 private:
  // Refuses a movie that could not fit the budget from its size alone, as
  // reading it would; false when it is to be read.
  bool RefusedFromItsSize(const std::filesystem::path& path);
  bool AcceptMovie(MovieBytes file);
  bool WalkTags(const OpenedMovie& movie, MemoryBudget memory);
  bool Finish(bool result);

  Catalogue& catalogue_;
  FrontEnd& ui_;
  Limits limits_;
  ExtractMode mode_;
  SharedMemoryBudget::Share* share_ = nullptr;
  bool list_only_ = false;
  ItemFamilies families_ = AllFamilies();
  double scale_ = 1;
  std::optional<FrameRequest> frames_;
  std::uint32_t file_length_ = 0;
  std::optional<MovieHeader> header_;
  std::vector<Problem> problems_;  // of the open under way
};

}  // namespace quarrimo
