// quarrimo-genmovie: writes the benchmark movies, and checks what the
// command line listed for one against the movie's manifest.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "movie_generator.h"

namespace {

using quarrimo::bench::MovieManifest;

// "100M" = 100,000,000 bytes; K, M and G are powers of 1000.
std::uint64_t ParseSize(const std::string& text) {
  std::size_t used = 0;
  const std::uint64_t n = std::stoull(text, &used);
  const std::string unit = text.substr(used);
  if (unit.empty()) return n;
  if (unit == "K" || unit == "k") return n * 1000;
  if (unit == "M" || unit == "m") return n * 1000 * 1000;
  if (unit == "G" || unit == "g") return n * 1000 * 1000 * 1000;
  throw std::invalid_argument("unknown size unit \"" + unit + "\"");
}

int Make(const std::string& size, std::uint64_t seed, bool all_kinds, const quarrimo::bench::MovieOutputs& outputs,
         const std::string& manifest_path) {
  quarrimo::bench::MovieSpec params;
  params.size = ParseSize(size);
  params.seed = seed;
  params.all_kinds = all_kinds;
  const auto start = std::chrono::steady_clock::now();
  const MovieManifest m = quarrimo::bench::GenerateMovie(params, outputs);
  if (!manifest_path.empty()) quarrimo::bench::WriteManifest(m, manifest_path);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto& t = m.tags;
  std::printf("%llu bytes, %zu items (%.1f MB), %llu top-level tags + %llu nested; "
              "JPEG2 %llu, JPEG3 %llu, DefineBits %llu, lossless %llu/%llu/%llu, sounds %llu, "
              "streams %llu with %llu blocks; %.1f s\n",
              static_cast<unsigned long long>(m.file_length), m.items.size(), static_cast<double>(m.ItemBytes()) / 1e6,
              static_cast<unsigned long long>(t.total), static_cast<unsigned long long>(t.nested),
              static_cast<unsigned long long>(t.jpeg2), static_cast<unsigned long long>(t.jpeg3),
              static_cast<unsigned long long>(t.define_bits), static_cast<unsigned long long>(t.lossless[0]),
              static_cast<unsigned long long>(t.lossless[1]), static_cast<unsigned long long>(t.lossless[2]),
              static_cast<unsigned long long>(t.define_sound), static_cast<unsigned long long>(t.stream_heads),
              static_cast<unsigned long long>(t.stream_blocks), seconds);
  return 0;
}

// Full mode lists the manifest's items in their order, with others among
// them: every JPEG3 picture with its alpha plane, every bitmap with alpha,
// every binary data, and each embedded movie with its items.
int CompareAll(const MovieManifest& m, const nlohmann::json& items) {
  const auto& t = m.tags;
  std::map<std::string, std::uint64_t> want = {
      {"alpha pictures", t.jpeg3}, {"alpha bitmaps", t.lossless2}, {"binary data", t.binary_data},
      {"embedded movies", t.embedded_movies}, {"embedded items", t.embedded_items}};
  std::map<std::string, std::uint64_t> got;
  std::size_t next = 0;  // the next manifest item to meet
  std::set<std::string> used;  // the default items' names, made unique as the manifest's are
  std::uint64_t bytes = 0;
  for (const auto& item : items) {
    const std::string line = item.at("line").get<std::string>();
    const std::string kind = item.at("kind").get<std::string>();
    if (!item.at("size").is_null()) bytes += item.at("size").get<std::uint64_t>();  // null: made only when saved
    if (line.find('/') != std::string::npos) {
      ++got["embedded items"];
    } else if (next < m.items.size() && kind == m.items[next].kind &&
               quarrimo::bench::UniqueName(used, line) == m.items[next].name) {
      used.insert(m.items[next].name);
      ++next;
    } else if (line.ends_with(".alpha.PNG")) {
      ++got["alpha pictures"];
    } else if (kind == "png") {
      ++got["alpha bitmaps"];
    } else if (kind == "bin") {
      ++got["binary data"];
    } else if (kind == "swf") {
      ++got["embedded movies"];
    } else {
      ++got["unexpected"];
    }
  }
  const bool same = got == want && next == m.items.size();
  std::printf("full mode listed %zu items (%.1f MB before the pictures it makes on saving): %zu of %zu default items in order; ", items.size(),
              static_cast<double>(bytes) / 1e6, next, m.items.size());
  for (const auto& [what, n] : want) std::printf("%s %llu of %llu; ", what.c_str(),
                                                 static_cast<unsigned long long>(got[what]), static_cast<unsigned long long>(n));
  std::printf("%s\n", same ? "as expected" : "DIFFERENT");
  return same ? 0 : 1;
}

// Compares the items of the first JSON object of `json_path` (as written by
// `quarrimo-extract --json`) with the manifest. Prints one summary line.
int Compare(const std::string& manifest_path, const std::string& json_path, bool all) {
  const MovieManifest m = quarrimo::bench::ReadManifest(manifest_path);
  std::ifstream in(json_path);
  std::string line;
  if (!in || !std::getline(in, line)) throw std::runtime_error("no JSON in " + json_path);
  const nlohmann::json j = nlohmann::json::parse(line);
  const auto& items = j.at("items");
  if (all) return CompareAll(m, items);

  std::set<std::string> used;
  std::uint64_t listed_bytes = 0;
  std::size_t differences = 0;
  std::string first;
  for (std::size_t i = 0; i < items.size() || i < m.items.size(); ++i) {
    if (i < items.size()) listed_bytes += items[i].at("size").get<std::uint64_t>();
    std::string got = "-", want = "-";
    if (i < items.size()) {
      got = quarrimo::bench::MakeUnique(used, items[i].at("line").get<std::string>()) + " " +
            items[i].at("kind").get<std::string>() + " " + std::to_string(items[i].at("size").get<std::uint64_t>());
    }
    if (i < m.items.size()) want = m.items[i].name + " " + m.items[i].kind + " " + std::to_string(m.items[i].size);
    if (got != want && differences++ == 0)
      first = "first difference at item " + std::to_string(i + 1) + ": listed \"" + got + "\", expected \"" + want + "\"";
  }
  std::printf("listed %zu of %zu expected items, %.1f of %.1f MB; %zu differences%s%s\n", items.size(),
              m.items.size(), static_cast<double>(listed_bytes) / 1e6, static_cast<double>(m.ItemBytes()) / 1e6,
              differences, differences ? "; " : "", first.c_str());
  return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes large deterministic SWF movies for the benchmarks.", "quarrimo-genmovie"};
  app.require_subcommand(1);

  auto* make = app.add_subcommand("make", "Write a movie (FWS and/or CWS) and its manifest");
  std::string size = "100M", fws, cws, manifest;
  std::uint64_t seed = 1;
  make->add_option("--size", size, "Uncompressed size (FileLength): bytes, or with K/M/G (powers of 1000)");
  make->add_option("--seed", seed, "Seed; the same seed and size give the same movie");
  make->add_option("--fws", fws, "Write the plain movie here");
  make->add_option("--cws", cws, "Write the compressed movie here");
  std::string zws;
  make->add_option("--zws", zws, "Write the LZMA-compressed movie here");
  bool all_kinds = false;
  make->add_flag("--all-kinds", all_kinds, "Also the kinds only full mode lists (bitmaps with alpha, binary data, an embedded movie)");
  make->add_option("--manifest", manifest, "Write the expected items here");

  auto* compare = app.add_subcommand("compare", "Check quarrimo-extract --json output against a manifest");
  std::string compare_manifest, json;
  compare->add_option("MANIFEST", compare_manifest)->required();
  compare->add_option("JSON", json)->required();
  bool compare_all = false;
  compare->add_flag("--all", compare_all, "The JSON is of full mode (quarrimo-extract --all)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    if (*make) {
      if (fws.empty() && cws.empty() && zws.empty() && manifest.empty())
        throw std::invalid_argument("nothing to write");
      return Make(size, seed, all_kinds, {fws, cws, zws}, manifest);
    }
    return Compare(compare_manifest, json, compare_all);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarrimo-genmovie: %s\n", e.what());
    return 2;
  }
}
