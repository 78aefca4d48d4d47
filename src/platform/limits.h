// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every limit Quarrimo keeps, each with its reason, in one value. The front
// end makes it (the command line lets the user set the memory limit) and
// passes it down to whatever reads untrusted data; nothing below keeps a
// limit of its own.

#include <cstdint>
#include <limits>
#include <optional>

namespace quarrimo {

struct Limits {
  static constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

  // What the items of one walk that outgrow the movie's own bytes (decoded
  // bitmaps) may take together. A bitmap's zlib data inflates up to 1032:1,
  // and inside a compressed movie that data is itself inflated 1032:1, so a
  // 2 KB file can really yield a gigabyte of pixels; an item that would
  // overdraw the budget is refused with a clear message rather than letting
  // the system kill the program with every item already found. Unset: half
  // of what the system has available, asked once the items pass
  // `ask_system_above` (so that ordinary movies never ask).
  // The same budget holds the movie's own body (inflated, for a compressed
  // movie: one whose body could not fit is refused before it is inflated),
  // the bodies of the movies embedded in it, and a fixed cost for every item
  // (`item_bookkeeping`); when that runs out the movie stops where it is,
  // keeping what it found.
  std::optional<std::uint64_t> memory;
  std::uint64_t ask_system_above = 64 * kMiB;

  // What one item costs beyond its bytes, charged to the budget above: the
  // item itself, its line, its origin and facts, and its entry in the
  // listing (a JSON object of a dozen keys takes about 1.3 KB). Without it a
  // movie of millions of tiny items (movies embedded eight deep, eight in
  // each) would grow without ever touching the budget.
  std::uint64_t item_bookkeeping = 2048;

  // The most items one movie lists, and the most embedded movies it opens,
  // its own and theirs together. Real movies list hundreds of items and embed
  // a few movies; eight movies in each of eight levels would be 19 million
  // walks. Past these the movie stops where it is, keeping what it found.
  std::uint64_t items_per_movie = 1'000'000;
  std::uint64_t embedded_movies = 10'000;

  // Problems are bounded as items are: a damaged or hostile movie can fail
  // in every one of millions of tiny tags (two million one-byte sounds make a
  // 6 MB file), and each problem held costs about what an item does (the
  // problem, its entry in the listing or the window's list). Each one kept
  // costs `problem_bookkeeping` of the budget above; of one code only the
  // first `problems_per_code` are kept with their places, the rest are
  // counted and told as one problem per code at the end; and a movie with
  // more than `problems_per_movie` problems, kept or counted, is no damaged
  // movie but garbage: it stops there, keeping what it found. Real damaged
  // movies have a handful.
  std::uint64_t problem_bookkeeping = 2048;
  std::uint64_t problems_per_code = 1000;
  std::uint64_t problems_per_movie = 100'000;

  // Zero padding of lossless bitmaps per walk. Short data is no failure (what
  // it leaves out reads as zeros), but whatever of a bitmap lies beyond what
  // its data can possibly inflate to is built on the strength of its claimed
  // size alone. This is room for any picture whose data is genuinely cut
  // short, so that neither one huge claim nor a flood of small ones without
  // data makes gigabytes of zeros.
  std::uint64_t bitmap_padding = 64 * kMiB;

  // What the LZMA decoder of a ZWS movie may take, its dictionary mostly.
  // Movies are written with dictionaries of a few megabytes; a header
  // claiming more than this is damage, not a movie.
  std::uint64_t lzma_memory = 256 * kMiB;

  // How deep movies embedded in movies (DefineBinaryData) are opened, and
  // how deep sprites inside sprites are looked into. Real files nest a movie
  // or two; the bound keeps a file that contains itself from recursing.
  int embedded_movie_depth = 8;
  int sprite_depth = 16;

  // The timeline's player (render/timeline.h). Sprites placed inside
  // sprites are followed this deep: real movies nest a handful, and a
  // sprite that places itself would otherwise nest without end (deeper ones
  // are drawn empty, with a notice). A frame holds at most `frame_objects`
  // display objects, its sprites' own included: a sprite that places
  // itself twice is a tree of 2^depth objects, and a placement past the
  // bound is dropped, with a notice. A sprite's simple actions may jump at
  // most `frame_jumps` times in one frame (a goto whose frame jumps again,
  // round and round). Playing the whole main timeline, which computes only
  // display lists, stops with a problem past `timeline_ms` of processor
  // time; painting one frame past `frame_ms`.
  int sprite_nesting = 32;
  std::uint64_t frame_objects = std::uint64_t{1} << 16;
  int frame_jumps = 64;
  std::uint64_t timeline_ms = 20'000;
  std::uint64_t frame_ms = 10'000;
  // The most pixels of all the frames one movie is asked for together
  // (--frames): some ten minutes of painting on one core. Each frame is made
  // as it is saved, but a stage of 8192 × 8192 pixels and 16,000 frames asked
  // for whole would take days and terabytes; such a request is refused
  // before anything is painted (a part of it can be asked for).
  std::uint64_t frames_pixels = std::uint64_t{1} << 35;

  // The largest picture decoded for the preview or for the fills that draw
  // with it, in pixels (8192 × 8192, room for the largest bitmap a Flash
  // player shows), rather than allocating whatever a header claims. A larger
  // picture is still listed and saved.
  std::uint64_t decoded_pixels = std::uint64_t{1} << 26;

  // The largest picture painted of a shape, a morph shape or a font's
  // glyphs, in pixels (8192 × 8192 again, 256 MB while it is painted): a
  // shape's bounds may claim 65535 pixels a side or more, and its picture
  // is made from nothing but that claim. A larger picture is left out with
  // a problem; its SVG, which holds no pixels, is still listed and saved.
  std::uint64_t painted_pixels = std::uint64_t{1} << 26;

  // The most edges one shape is drawn with. Each edge costs some 200 bytes
  // on its way from the records to the picture or the SVG document (the
  // record, the edge, its halves in two fills' paths), and real shapes have
  // at most some tens of thousands; a 12 MB tag can hold 10 million. A shape
  // past this is not drawn, with a problem, rather than taking gigabytes.
  std::uint64_t shape_edges = std::uint64_t{1} << 21;

  // The most samples per channel decoded for one sound (a 1 KB tag may claim
  // 2^32): about an hour and a half at 44 kHz.
  std::uint64_t decoded_sound_frames = std::uint64_t{1} << 28;

  // Video streams are decoded once, when their FLV file is made, so that one
  // which does not play is reported rather than saved. Each frame is held to
  // `decoded_pixels`; past this many pixels in one stream (a minute of
  // full-HD video) the rest of its frames are written unchecked, so that a
  // small tag of tiny frames claiming a huge picture cannot take minutes.
  std::uint64_t checked_video_pixels = std::uint64_t{1} << 32;

  // Browser caches. A cached movie larger than this is not copied out (SWF
  // players of the time loaded far smaller ones).
  std::uint64_t cached_movie_bytes = 256 * kMiB;
  // Far beyond real cache keys, response infos and entry metadata: a larger
  // claim in an entry file is damage, and the entry is passed over.
  std::uint32_t cache_key_bytes = 256u << 10;
  std::uint32_t cache_response_info_bytes = 4u << 20;  // Chromium's stream 0
  std::uint64_t cache_metadata_bytes = 4 * kMiB;       // Firefox caps the elements at 64 KiB
  std::uint32_t cache_entry_info_bytes = 1u << 20;     // one WinInet entry with its strings
  // Our own record of the copies made from the caches.
  std::uint64_t copy_manifest_bytes = 16 * kMiB;

  // The most processor time one item may take, in milliseconds; past it the
  // item is left out with a problem naming the limit. Checking an item as
  // the movie is walked costs little (the largest picture a Flash player
  // shows, 8192 × 8192, has its data inflated in about half a second), but
  // a 3 KB zlib stream inside a compressed movie can claim a 2 GB picture
  // and take seconds, twenty of them in a 61 KB movie minutes. Making an
  // item's file as it is saved (encoding a picture, decoding a sound, a
  // video) takes longer; its own limits (decoded_pixels,
  // decoded_sound_frames, checked_video_pixels) bound most of that, this the
  // rest. Measured on the thread's own processor time, so a busy machine
  // does not cut an item short; the inflaters look at it as they go.
  std::uint64_t item_check_ms = 2'000;
  std::uint64_t item_making_ms = 60'000;

  // What one movie's files may take with -o, its embedded movies' items
  // included. Files made from a movie can dwarf it: a JPEG without its tables
  // gets the movie's one JPEGTables, so a 38 KB movie holding 16 MB of tables
  // and 10,000 pictures makes 167 GB, and a bitmap's BMP is up to a thousand
  // times its data. Past this the movie's saving stops, its items still
  // listed. Unset (--max-output): `output_ratio` times the movie's own size,
  // and at least `output_floor`, room for any real movie's files.
  std::optional<std::uint64_t> output_bytes;
  std::uint64_t output_ratio = 64;
  std::uint64_t output_floor = 1024 * kMiB;
  std::uint64_t OutputCap(std::uint64_t movie_bytes) const {
    if (output_bytes) return *output_bytes;
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t scaled =
        output_ratio != 0 && movie_bytes > kMost / output_ratio ? kMost : movie_bytes * output_ratio;
    return scaled > output_floor ? scaled : output_floor;
  }

  // The most movies that one folder argument yields. They are all found
  // before the first is opened (so that the output's order is that of the
  // folder), at a few hundred bytes each; a folder of links that fan out
  // (each folder's links to the next, or mounts inside mounts) is walked
  // once per folder anyway. Past this the search stops, with a problem.
  std::uint64_t movies_per_argument = 1'000'000;
  // The record of the movies saved into a folder (extract/item_files.h) names
  // at most the items of one movie, a few dozen bytes each; a larger one is
  // not ours to read.
  std::uint64_t saved_movies_record_bytes = 64 * kMiB;

  // The settings marker is a few bytes; a file far beyond that is not ours
  // to rewrite.
  std::uint64_t marker_bytes = kMiB;
};

}  // namespace quarrimo
