// quarrimo-genmovie: writes the benchmark movies, and checks what the
// command line listed for one against the movie's manifest.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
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

int Make(const std::string& size, std::uint64_t seed, const std::string& fws, const std::string& cws,
         const std::string& manifest_path) {
  quarrimo::bench::MovieSpec params;
  params.size = ParseSize(size);
  params.seed = seed;
  const auto start = std::chrono::steady_clock::now();
  const MovieManifest m = quarrimo::bench::GenerateMovie(params, {fws, cws});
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

// Compares the items of the first JSON object of `json_path` (as written by
// `quarrimo-extract --json`) with the manifest. Prints one summary line.
int Compare(const std::string& manifest_path, const std::string& json_path) {
  const MovieManifest m = quarrimo::bench::ReadManifest(manifest_path);
  std::ifstream in(json_path);
  std::string line;
  if (!in || !std::getline(in, line)) throw std::runtime_error("no JSON in " + json_path);
  const nlohmann::json j = nlohmann::json::parse(line);
  const auto& items = j.at("items");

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
  make->add_option("--manifest", manifest, "Write the expected items here");

  auto* compare = app.add_subcommand("compare", "Check quarrimo-extract --json output against a manifest");
  std::string compare_manifest, json;
  compare->add_option("MANIFEST", compare_manifest)->required();
  compare->add_option("JSON", json)->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    if (*make) {
      if (fws.empty() && cws.empty() && manifest.empty()) throw std::invalid_argument("nothing to write");
      return Make(size, seed, fws, cws, manifest);
    }
    return Compare(compare_manifest, json);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarrimo-genmovie: %s\n", e.what());
    return 2;
  }
}
