// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Large, deterministic SWF movies for the benchmarks.
//
// A movie is built from a fixed seed to an exact uncompressed size and holds
// every kind of media the extractor handles (JPEG images in their three
// storage forms, lossless bitmaps of formats 3/4/5, event sounds, streaming
// sound) among the everyday tags of a real movie (frames, shapes, actions,
// sprites with their own nested tags). The content is mostly already
// compressed or noisy, as in real movies, so a CWS movie is only a few per
// cent smaller than its FWS twin.
//
// Alongside the movie the generator writes a manifest: every item that a
// correct extraction lists, in list order, with the name the command line
// gives its file, its kind and the bytes that saving it writes, plus where
// its bytes lie in the uncompressed movie (the extraction floor uses those).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarrimo::bench {

struct MovieParams {
  std::uint64_t size = 100'000'000;  // FileLength: the uncompressed movie, header included
  std::uint64_t seed = 1;
  std::uint8_t version = 10;
  // Also every kind that only full mode lists: bitmaps with alpha (formats 3
  // and 5) and binary data, part of it a small embedded movie. The JPEG3
  // pictures carry alpha planes either way. The manifest lists what the
  // default mode lists; the tag counts say what full mode adds.
  bool all_kinds = false;
  // With all_kinds: also event sounds of every format (ADPCM, Nellymoser,
  // Speex, G.711 and PCM beside MP3), sound streams of those formats on the
  // timeline and in sprites, and video streams (Sorenson H.263 on the
  // timeline, Screen Video in sprites), made with FFmpeg's encoders. Off, the
  // movie has the kinds above and nothing else: what full mode costs without
  // sounds to decode and videos to check.
  bool sound_and_video = true;
};

// One item of the resource list as a correct extraction makes it.
struct ExpectedItem {
  std::string name;  // the list line, made unique as the command line's -o does
  std::string kind;  // "jpg", "bmp", "WAV", "MP3" or empty
  std::uint64_t size = 0;  // bytes that saving the item writes
  // Where the item's bytes (or most of them) lie in the uncompressed movie.
  std::uint64_t slice_offset = 0;
  // Lossless bitmaps only: their zlib data in the uncompressed movie and the
  // size it inflates to (the BMP adds its headers and palette on top).
  std::uint64_t zlib_offset = 0;
  std::uint64_t zlib_length = 0;
  std::uint64_t inflated_size = 0;
};

struct TagCounts {
  std::uint64_t total = 0;  // top-level tags, End included
  std::uint64_t nested = 0;  // tags inside sprites
  std::uint64_t jpeg2 = 0, jpeg3 = 0, define_bits = 0, jpeg_tables = 0;
  std::uint64_t lossless[3] = {0, 0, 0};  // formats 3, 4, 5
  std::uint64_t define_sound = 0, stream_heads = 0, stream_blocks = 0;
  std::uint64_t sprites = 0, filler = 0;
  std::uint64_t lossless2 = 0;        // DefineBitsLossless2, all kinds movies only
  std::uint64_t binary_data = 0;      // DefineBinaryData that is plain data (the padding tag included)
  std::uint64_t embedded_movies = 0;  // DefineBinaryData holding a movie
  std::uint64_t embedded_items = 0;   // the items of those movies, all of them
  std::uint64_t coded_sounds = 0;     // DefineSound made with FFmpeg's encoders (counted in define_sound too)
  std::uint64_t sprite_streams = 0;   // sound streams inside sprites
  std::uint64_t video_streams = 0;    // DefineVideoStream
  std::uint64_t video_frames = 0;     // VideoFrame, on the timeline or in sprites
};

// One line of full mode's listing (`quarrimo-extract --all --json`), in list
// order: the line as listed (embedded movies' items under "<id>/"), its kind,
// and its size when it is known at listing; what full mode makes only on
// saving (pictures with alpha, WAV files, FLV files) has none until then.
struct ListedItem {
  std::string line;
  std::string kind;
  std::optional<std::uint64_t> size;
  // For a sound the generator encoded, saved as WAV: the size of the WAV's
  // data (for an event sound its stated samples, for a stream every block's),
  // in the channels and sample bits below, and how many bytes more it may be
  // (a stream's ADPCM blocks can each decode to a sample more, from the bits
  // that pad them to a byte). Not in the listing file.
  std::uint64_t wav_data_bytes = 0;
  std::uint64_t wav_data_slack = 0;
  int wav_channels = 0;
  int wav_bits = 0;
};

struct MovieManifest {
  std::uint64_t seed = 0;
  std::uint64_t file_length = 0;  // uncompressed size
  TagCounts tags;
  std::vector<ExpectedItem> items;
  std::vector<ListedItem> full_items;  // what full mode lists

  std::uint64_t ItemBytes() const;
};

// Where to write the movie. Any path may be empty; every form holds the
// same movie and all are produced in one pass.
struct MovieOutputs {
  std::filesystem::path fws;
  std::filesystem::path cws;
  std::filesystem::path zws;
};

// Builds the movie and writes it (FWS and/or CWS). Throws std::runtime_error
// on a bad params or a file that cannot be written.
MovieManifest GenerateMovie(const MovieParams& params, const MovieOutputs& outputs);

// The same movie, uncompressed (FWS), in memory; for tests and small movies.
std::vector<std::uint8_t> GenerateMovieBytes(const MovieParams& params, MovieManifest* manifest = nullptr);

// The manifest as tab-separated text: '#' lines with the totals, then one
// line per item. ReadManifest throws std::runtime_error on a malformed file.
void WriteManifest(const MovieManifest& manifest, const std::filesystem::path& path);
MovieManifest ReadManifest(const std::filesystem::path& path);

// Full mode's listing as tab-separated text: '#' lines with the totals, then
// line, kind and size ("-" when made on saving). ReadFullListing throws
// std::runtime_error on a malformed file.
void WriteFullListing(const MovieManifest& manifest, const std::filesystem::path& path);
std::vector<ListedItem> ReadFullListing(const std::filesystem::path& path);

// `name` if it is not in `used`, else the name with "-2", "-3"... before its
// extension, as the command line names the files of a run; records it.
std::string MakeUnique(std::set<std::string>& used, const std::string& name);
// The name MakeUnique would give, without recording it.
std::string UniqueName(const std::set<std::string>& used, const std::string& name);

// The smallest size the generator accepts: room for the header, the tables
// and a little of every kind.
constexpr std::uint64_t kMinMovieSize = 1'000'000;

}  // namespace quarrimo::bench
