// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A movie walked as the extractor walks it, in full mode, with what the walk
// leaves behind kept for the test: its items, its problems, its memory
// budget and its walk state (the record of its bitmaps above all).

#include <memory>
#include <vector>

#include "extract/catalogue.h"
#include "extract/movie_bitmaps.h"
#include "extract/tag_walker.h"
#include "extract/walk_state.h"
#include "recording_front_end.h"
#include "swf/movie.h"

namespace quarrimo::test {

struct WalkedMovie {
  // `list_only`: as the command line walks without -o (no picture built).
  explicit WalkedMovie(ByteView file, Limits walk_limits = {}, bool list_only = true) : limits(walk_limits) {
    OpenOptions options;
    options.first_version = FirstVersion(ExtractMode::kAllMedia);
    movie = OpenMovie(MovieBytes(file.begin(), file.end()), options);
    open = std::make_unique<OpenContext>(limits, ExtractMode::kAllMedia, catalogue, ui, problems);
    open->list_only = list_only;
    if (movie.refusal) return;
    TagContext ctx(*open, state, ByteView(*movie.data), movie.data);
    ctx.header = *movie.header;
    WalkMovieTags(ctx, movie.first_tag);
  }

  // The source drawing would ask, over this walk's budget.
  std::unique_ptr<MovieBitmapSource> Source() {
    return std::make_unique<MovieBitmapSource>(state.bitmaps, open->memory, limits);
  }

  // The item of line `line`, nullptr when there is none.
  const Item* ItemNamed(const std::string& line) const {
    for (std::size_t i = 0; i < catalogue.ItemCount(); ++i)
      if (const Item* item = catalogue.Entry(i); item != nullptr && item->line == line) return item;
    return nullptr;
  }

  Limits limits;
  Catalogue catalogue;
  RecordingFrontEnd ui;
  std::vector<Problem> problems;
  OpenedMovie movie;
  std::unique_ptr<OpenContext> open;
  WalkState state;
};

}  // namespace quarrimo::test
