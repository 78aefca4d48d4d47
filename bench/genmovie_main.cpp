// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-genmovie: writes the benchmark movies, and checks what the
// command line listed for one against the movie's manifest.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>

#include "movie_generator.h"

namespace {

using quarrimo::bench::MovieManifest;

// "100M" = 100,000,000 bytes; K, M and G are powers of 1000.
std::uint64_t ParseSize(const std::string& text) {
  // stoull stops at the first character that is no digit, and what remains is the unit: "2M" gives
  // 2 with "M", so 2,000,000. "1.5M" gives 1 with ".5M" and is refused, as is "100MB". Text
  // without a leading number makes stoull throw, which main reports.
  std::size_t used = 0;
  const std::uint64_t n = std::stoull(text, &used);
  const std::string unit = text.substr(used);
  if (unit.empty()) return n;
  if (unit == "K" || unit == "k") return n * 1000;
  if (unit == "M" || unit == "m") return n * 1000 * 1000;
  if (unit == "G" || unit == "g") return n * 1000 * 1000 * 1000;
  throw std::invalid_argument("unknown size unit \"" + unit + "\"");
}

// Generates the movie, writes the manifest and the full listing where a path was given, and prints
// two summary lines. The size is parsed first, so a bad one ends the run before anything is
// written. The outputs may all be empty when only a manifest or listing is wanted.
int Make(const std::string& size, std::uint64_t seed, bool all_kinds, bool sound_and_video,
         const quarrimo::bench::MovieOutputs& outputs, const std::string& manifest_path,
         const std::string& full_listing_path) {
  quarrimo::bench::MovieParams params;
  params.size = ParseSize(size);
  params.seed = seed;
  params.all_kinds = all_kinds;
  params.sound_and_video = sound_and_video;
  // The time printed at the end covers the manifest and the listing as well as the movie.
  const auto start = std::chrono::steady_clock::now();
  const MovieManifest m = quarrimo::bench::GenerateMovie(params, outputs);
  if (!manifest_path.empty()) quarrimo::bench::WriteManifest(m, manifest_path);
  if (!full_listing_path.empty()) quarrimo::bench::WriteFullListing(m, full_listing_path);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto& t = m.tags;
  // The casts match %llu on platforms where std::uint64_t is unsigned long. Megabytes are millions
  // of bytes, as in ParseSize.
  std::printf("%llu bytes, %zu items (%.1f MB), %llu top-level tags + %llu nested; "
              "JPEG2 %llu, JPEG3 %llu, DefineBits %llu, lossless %llu/%llu/%llu, sounds %llu, "
              "streams %llu with %llu blocks; ",
              static_cast<unsigned long long>(m.file_length), m.items.size(), static_cast<double>(m.ItemBytes()) / 1e6,
              static_cast<unsigned long long>(t.total), static_cast<unsigned long long>(t.nested),
              static_cast<unsigned long long>(t.jpeg2), static_cast<unsigned long long>(t.jpeg3),
              static_cast<unsigned long long>(t.define_bits), static_cast<unsigned long long>(t.lossless[0]),
              static_cast<unsigned long long>(t.lossless[1]), static_cast<unsigned long long>(t.lossless[2]),
              static_cast<unsigned long long>(t.define_sound), static_cast<unsigned long long>(t.stream_heads),
              static_cast<unsigned long long>(t.stream_blocks));
  std::printf("full mode: %zu items; sounds made with encoders %llu, sprite streams %llu, videos %llu with %llu frames; "
              "%.1f s\n",
              m.full_items.size(), static_cast<unsigned long long>(t.coded_sounds),
              static_cast<unsigned long long>(t.sprite_streams), static_cast<unsigned long long>(t.video_streams),
              static_cast<unsigned long long>(t.video_frames), seconds);
  return 0;
}

// Puts line, kind and size into one text, so that a single comparison covers all three and the
// same text serves the message. An unknown size becomes "null" and therefore never equals a known
// one.
std::string Describe(const std::string& line, const std::string& kind, std::optional<std::uint64_t> size) {
  return line + " " + kind + " " + (size ? std::to_string(*size) : "null");
}

// Full mode's listing, line by line, against what the generator says it
// lists: the same lines in the same order, the same kinds, and the same size
// where it is known at listing (null in JSON where it is made on saving).
// Prints one summary line with the items of each kind.
int CompareAll(const std::string& listing_path, const nlohmann::json& items) {
  const std::vector<quarrimo::bench::ListedItem> want = quarrimo::bench::ReadFullListing(listing_path);
  std::size_t differences = 0;
  std::string first;
  std::uint64_t bytes = 0;
  std::map<std::string, std::uint64_t> kinds, made_on_saving;
  // Runs to the end of the longer list. The side that has run out stays "-", which no described
  // item can equal, so with 3 items listed and 5 expected, items 4 and 5 count as two differences.
  for (std::size_t i = 0; i < items.size() || i < want.size(); ++i) {
    std::string got = "-", expected = "-";
    if (i < items.size()) {
      const auto& item = items[i];
      std::optional<std::uint64_t> size;
      // A null size stays empty; such an item adds nothing to the byte total and is counted under
      // made_on_saving instead.
      if (!item.at("size").is_null()) size = item.at("size").get<std::uint64_t>();
      const std::string kind = item.at("kind").get<std::string>();
      ++kinds[kind];
      if (size)
        bytes += *size;
      else
        ++made_on_saving[kind];
      got = Describe(item.at("line").get<std::string>(), kind, size);
    }
    if (i < want.size()) expected = Describe(want[i].line, want[i].kind, want[i].size);
    // The counter rises only on a mismatch and is 0 before the first one, so only that one is kept
    // for the message. Items are matched by position, so one extra item can make those after it
    // differ too.
    if (got != expected && differences++ == 0)
      first = "first difference at item " + std::to_string(i + 1) + ": listed \"" + got + "\", expected \"" + expected + "\"";
  }
  std::string by_kind;
  // Gives text such as "MP3 4, WAV 2 (1 made on saving)", in the order of the map's keys. Looking
  // up made_on_saving may add a zero entry there, but the map being walked is kinds, which stays
  // unchanged.
  for (const auto& [kind, n] : kinds)
    by_kind += (by_kind.empty() ? "" : ", ") + (kind.empty() ? std::string("(none)") : kind) + " " + std::to_string(n) +
               (made_on_saving[kind] ? " (" + std::to_string(made_on_saving[kind]) + " made on saving)" : "");
  std::printf("full mode listed %zu of %zu expected items (%s), %.1f MB before those made on saving; %zu differences%s%s\n",
              items.size(), want.size(), by_kind.c_str(), static_cast<double>(bytes) / 1e6, differences,
              differences ? "; " : "", first.c_str());
  return differences == 0 ? 0 : 1;
}

// Compares the items of the first JSON object of `json_path` (as written by
// `quarrimo-extract --json`) with the manifest, or with full mode's listing
// (`--all`, the JSON of `quarrimo-extract --all --json`). Prints one summary line.
int Compare(const std::string& manifest_path, const std::string& json_path, bool all) {
  // Only the first line is read, so the whole JSON object must stand on it. A file that can't be
  // opened and one with no line at all both end in the exception below.
  std::ifstream in(json_path);
  std::string line;
  if (!in || !std::getline(in, line)) throw std::runtime_error("no JSON in " + json_path);
  const nlohmann::json j = nlohmann::json::parse(line);
  const auto& items = j.at("items");
  // In this case manifest_path names the full listing, which has a reader of its own.
  if (all) return CompareAll(manifest_path, items);
  const MovieManifest m = quarrimo::bench::ReadManifest(manifest_path);

  std::set<std::string> used;
  std::uint64_t listed_bytes = 0;
  std::size_t differences = 0;
  std::string first;
  for (std::size_t i = 0; i < items.size() || i < m.items.size(); ++i) {
    // The size must be a number here: a null makes get throw, and the run ends as an error, not as
    // a difference.
    if (i < items.size()) listed_bytes += items[i].at("size").get<std::uint64_t>();
    std::string got = "-", want = "-";
    if (i < items.size()) {
      // The manifest's names are unique while listed lines may repeat, so the lines are made
      // unique before comparing. The set carries the names from item to item, so each item must
      // pass through once, in listing order.
      got = quarrimo::bench::MakeUnique(used, items[i].at("line").get<std::string>()) + " " +
            items[i].at("kind").get<std::string>() + " " + std::to_string(items[i].at("size").get<std::uint64_t>());
    }
    if (i < m.items.size()) want = m.items[i].name + " " + m.items[i].kind + " " + std::to_string(m.items[i].size);
    // As in CompareAll, the count goes up at every mismatch and the text is kept from the first.
    if (got != want && differences++ == 0)
      first = "first difference at item " + std::to_string(i + 1) + ": listed \"" + got + "\", expected \"" + want + "\"";
  }
  std::printf("listed %zu of %zu expected items, %.1f of %.1f MB; %zu differences%s%s\n", items.size(),
              m.items.size(), static_cast<double>(listed_bytes) / 1e6, static_cast<double>(m.ItemBytes()) / 1e6,
              differences, differences ? "; " : "", first.c_str());
  // 1 means that the lists differ; main returns 2 for errors, so a script can tell the two apart.
  return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes large deterministic SWF movies for the benchmarks.", "quarrimo-genmovie"};
  // Exactly one subcommand must be given, which is why main can take compare for granted once make
  // is ruled out.
  app.require_subcommand(1);

  auto* make = app.add_subcommand("make", "Write a movie (FWS and/or CWS) and its manifest");
  // The options are bound to these variables by reference, so they must outlive the parsing; the
  // values set here stand when an option is not given.
  std::string size = "100M", fws, cws, manifest;
  std::uint64_t seed = 1;
  make->add_option("--size", size, "Uncompressed size (FileLength): bytes, or with K/M/G (powers of 1000)");
  make->add_option("--seed", seed, "Seed; the same seed and size give the same movie");
  make->add_option("--fws", fws, "Write the plain movie here");
  make->add_option("--cws", cws, "Write the compressed movie here");
  std::string zws;
  make->add_option("--zws", zws, "Write the LZMA-compressed movie here");
  bool all_kinds = false;
  make->add_flag("--all-kinds", all_kinds,
                 "Also the kinds only full mode lists (bitmaps with alpha, binary data, an embedded movie), sounds of "
                 "every format and video streams");
  // The flag is stated in the negative, and the call of Make turns it round into sound_and_video.
  bool without_sound_video = false;
  make->add_flag("--without-sound-video", without_sound_video,
                 "With --all-kinds: leave out the sounds made with FFmpeg's encoders and the videos");
  make->add_option("--manifest", manifest, "Write the expected items here");
  std::string full_listing;
  make->add_option("--full-listing", full_listing, "Write what full mode (--all) lists here");

  auto* compare = app.add_subcommand("compare", "Check quarrimo-extract --json output against a manifest");
  std::string compare_manifest, json;
  compare->add_option("MANIFEST", compare_manifest, "The manifest, or with --all the full-mode listing")->required();
  compare->add_option("JSON", json)->required();
  bool compare_all = false;
  compare->add_flag("--all", compare_all,
                    "The JSON is of full mode (quarrimo-extract --all), MANIFEST the listing of make --full-listing");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives as a ParseError, with exit code 0. The library's other codes
    // are all turned into 2, which leaves 1 to mean differences found.
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    if (*make) {
      // Checked before Make, so that no movie is generated only to be thrown away.
      if (fws.empty() && cws.empty() && zws.empty() && manifest.empty() && full_listing.empty())
        throw std::invalid_argument("nothing to write");
      return Make(size, seed, all_kinds, !without_sound_video, {fws, cws, zws}, manifest, full_listing);
    }
    return Compare(compare_manifest, json, compare_all);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarrimo-genmovie: %s\n", e.what());
    return 2;
  }
}
