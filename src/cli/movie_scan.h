// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The movies that the command line's arguments name: files as they are given,
// folders searched for movies, and where under -o each movie's items go.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/limits.h"

namespace quarrimo {

struct MovieInput {
  // The argument, or a folder argument joined with the movie's place in it.
  std::filesystem::path path;
  // Where its items go, relative to the -o folder ("" for the folder itself).
  std::filesystem::path output;
};

struct ScannedMovies {
  std::vector<MovieInput> movies;
  // A folder that could not be read, a link that leads back into its own
  // folders, a folder met again by another path, a folder argument past
  // Limits::movies_per_argument, each with its path first (ShownPath):
  // "<path>: <what>".
  std::vector<std::string> problems;
  bool any_folder = false;
};

// Files named *.swf in any case (links followed) are movies. A folder's
// movies come depth-first in byte order of the names, a subfolder's where its
// name falls among the folder's files, so the movies of a folder are those of
// its entries, taken one after the other in that order. Each folder is
// searched once, the first time the walk meets it (by its device and number,
// whatever path leads to it); `output_dir` (-o) is not searched, nor are the
// movies that Quarrimo saved into a folder (kSavedMoviesRecord). A folder
// argument yields at most limits.movies_per_argument movies.
//
// Under -o, a single file's items go into the folder itself, several
// arguments each get a subfolder named after the movie (without extension) or
// the folder, and a folder's movies mirror its folders, each in a subfolder
// named after the movie. Each of those names is made safe (SafeName,
// extract/item_files.h: a movie named "...swf" gets "__", never "..") and a
// name that is taken gets "-2", "-3"…, so the items of two movies never share
// a folder and never leave the -o folder.
ScannedMovies ScanMovies(const std::vector<std::filesystem::path>& arguments, const Limits& limits = {},
                         const std::optional<std::filesystem::path>& output_dir = std::nullopt);

// True for "x.swf", "X.SWF", "x.Swf"…
bool HasMovieExtension(const std::filesystem::path& name);

}  // namespace quarrimo
