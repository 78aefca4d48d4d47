// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the command line lists a movie: a line per item, as text or as a JSON
// object, then the movie's status (in JSON, one object for the whole movie).

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/cli_front_end.h"
#include "extract/item.h"
#include "swf/movie.h"

namespace quarrimo {

// One item as the listing shows it.
struct ListedItem {
  std::size_t index = 0;  // from 1
  const Item& item;
  std::optional<std::size_t> size;            // nothing while the bytes are not made
  std::optional<std::filesystem::path> file;  // where it was written
  std::string note;                           // why it is not saved
};

// "<line>\t<kind or ->\t<size or ->[\t<file>][\t(<note>)]\n"
std::string ItemText(const ListedItem& listed);

// {"index", "line", "kind", "size", "file"}, with "file" only for an item
// written, then where the item came from ("tag", and "id" for a tag that
// defines a character) and the facts its tags tell, each only when known.
nlohmann::json ItemJson(const ListedItem& listed);

// What the movie's header says: {"version", "compression" ("none", "zlib",
// "lzma"), "width", "height" (the stage, in pixels), "frame_rate", "frames"}.
nlohmann::json MovieHeaderJson(const MovieHeader& header);

// The movie's JSON Lines line: its path, whether it was read, the status,
// "movie" (its header, null when it was refused), `items` (made by
// ItemJson), the messages and the problems the front end gathered.
std::string MovieJsonLine(const std::filesystem::path& path, bool ok, const std::optional<MovieHeader>& header,
                          nlohmann::json items, const CliFrontEnd& ui);

}  // namespace quarrimo
