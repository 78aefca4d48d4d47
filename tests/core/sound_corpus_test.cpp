// SPDX-License-Identifier: GPL-3.0-or-later
// The sounds of the real movies in the shared corpus, listed and saved by the
// command-line front end. Item sizes are checked against a census of each
// movie's top-level sound tags taken here, straight from the file, and the
// saved files against the items' bytes.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/batch.h"
#include "corpus.h"
#include "sound_support.h"
#include "needed_tools.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadFile;
using test::TempDir;

std::uint32_t Le(const Bytes& d, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | d.at(at + static_cast<std::size_t>(i));
  return v;
}

// The sizes of the sound items that a movie's top-level tags imply: every
// DefineSound of at least 7 bytes gives its body less the id; every run of
// block payloads (each block less its 4-byte lead) between stream heads, or
// up to the End tag, gives one item when it is not empty.
std::vector<std::size_t> SoundItemSizes(const Bytes& file) {
  Bytes movie(file.begin(), file.begin() + 8);
  if (file[0] == 'C') {
    uLongf size = Le(file, 4, 4) - 8;
    Bytes body(size);
    EXPECT_EQ(uncompress(body.data(), &size, file.data() + 8, static_cast<uLong>(file.size() - 8)), Z_OK);
    movie.insert(movie.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(size));
  } else {
    movie = file;
  }
  std::vector<std::size_t> sizes;
  std::size_t stream = 0;
  auto close_stream = [&] {
    if (stream != 0) sizes.push_back(stream);
    stream = 0;
  };
  std::size_t pos = 8 + (4 * (movie[8] >> 3) + 5 + 7) / 8 + 4;
  while (true) {
    const std::uint32_t word = Le(movie, pos, 2);
    const std::uint32_t code = word >> 6;
    std::size_t length = word & 63;
    pos += 2;
    if (length == 63 && code != 0) {
      length = Le(movie, pos, 4);
      pos += 4;
    }
    if (code == 0) break;
    if (code == 14 && length >= 7) sizes.push_back(length - 2);
    if (code == 18 || code == 45) close_stream();
    if (code == 19 && length > 4) stream += length - 4;
    pos += length;
  }
  close_stream();
  return sizes;
}

struct Listed {
  std::string line;
  std::string kind;
};

// What each movie lists, in order (its other media aside). A sound of a
// format other than uncompressed, ADPCM or MP3 takes the label of the
// sound before it in the movie, or none.
const std::map<std::string, std::vector<Listed>>& CorpusSounds() {
  static const std::map<std::string, std::vector<Listed>> sounds = {
      {"sound-adpcm-2bit-cws.swf", {{"1.WAV", "WAV"}}},
      {"sound-adpcm-5bit-cws.swf", {{"1.WAV", "WAV"}}},
      {"sound-adpcm4-and-pcmle-cws.swf", {{"3", ""}, {"6.WAV", "WAV"}}},
      {"sound-g711-alaw-format7-fws.swf", {{"1", ""}}},
      {"sound-mp3-x2-and-pcmle-cws.swf", {{"1.MP3", "MP3"}, {"2.MP3", "MP3"}, {"3.MP3", "MP3"}}},
      {"sound-pcmle-10-samples-fws.swf", {{"1", ""}}},
      {"sound-raw-zero-samples-fws.swf", {{"2.WAV", "WAV"}}},
      // The event sound sits among the stream's blocks: listed first.
      {"stream-mp3-soundstreamhead-45-blocks-cws.swf", {{"1.MP3", "MP3"}, {"0.MP3", "MP3"}}},
      {"stream-pcmle-soundstreamhead2-1-block-fws.swf", {{"0", ""}}},
      {"stream-pcmle-stereo-half-sample-block-cws.swf", {}},  // its one block is a single byte
      {"nested-ssh2-in-sprites-plus-mp3-events-cws.swf", {{"1.MP3", "MP3"}, {"2.MP3", "MP3"}}},
      {"nested-stream-mp3-in-sprite-cws.swf", {}},
      {"nested-stream-pcmle-72-blocks-in-sprite-cws.swf", {}},
      {"jpeg2-x16-png-plus-mp3-fws.swf", {{"3.MP3", "MP3"}}},
  };
  return sounds;
}

bool IsSoundKind(const std::string& kind) { return kind.empty() || kind == "WAV" || kind == "MP3"; }

TEST(CorpusSounds, ListedAndSaved) {
  QUARRIMO_REQUIRE_CORPUS();
  for (const auto& [name, expected] : CorpusSounds()) {
    SCOPED_TRACE(name);
    const fs::path movie = test::CorpusDir() / name;
    ASSERT_TRUE(fs::exists(movie));
    TempDir dir;
    BatchOptions options;
    options.json = true;
    options.output_dir = dir.path();
    std::ostringstream out;
    EXPECT_EQ(RunBatch({movie}, options, out), 0) << out.str();
    const auto report = nlohmann::json::parse(out.str());
    EXPECT_EQ(report["ok"], true);
    EXPECT_TRUE(report["messages"].empty()) << report["messages"].dump();

    // Sizes come from the catalogue itself: the listing gives none for an
    // item that saving passes over.
    const test::SoundWalk walk = test::WalkSounds(ReadFile(movie));
    std::vector<test::SoundItem> sounds;
    for (const test::SoundItem& item : walk.items)
      if (IsSoundKind(item.kind)) sounds.push_back(item);
    std::vector<Listed> listed;
    for (const auto& item : report["items"]) {
      const std::string kind = item["kind"];
      if (!IsSoundKind(kind)) continue;
      listed.push_back({item["line"], kind});
      const fs::path saved = dir.path() / std::string(item["line"]);
      if (kind.empty()) {
        EXPECT_FALSE(item.contains("file")) << "a sound of no known kind is not saved";
        EXPECT_FALSE(fs::exists(saved));
      } else {
        ASSERT_TRUE(item.contains("file")) << item.dump();
        EXPECT_EQ(fs::path(std::string(item["file"])), saved);
        ASSERT_LT(listed.size(), sounds.size() + 1);
        EXPECT_EQ(ReadFile(saved), sounds[listed.size() - 1].bytes) << saved;
      }
    }
    ASSERT_EQ(listed.size(), expected.size());
    ASSERT_EQ(sounds.size(), expected.size());
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(listed[i].line, expected[i].line) << i;
      EXPECT_EQ(listed[i].kind, expected[i].kind) << i;
      EXPECT_EQ(sounds[i].line, expected[i].line) << i;
      sizes.push_back(sounds[i].bytes.size());
    }
    std::vector<std::size_t> census = SoundItemSizes(ReadFile(movie));
    std::sort(census.begin(), census.end());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, census);
  }
}

// The MP3 stream of a real movie, saved with each block's 4-byte lead
// dropped, is a run of frames that a real decoder reads through.
TEST(CorpusSounds, RealMp3StreamDecodes) {
  QUARRIMO_REQUIRE_CORPUS();
  QUARRIMO_NEED(std::system("command -v ffprobe >/dev/null 2>&1") == 0, "needs ffprobe on the PATH (Debian package ffmpeg)");
  TempDir dir;
  BatchOptions options;
  options.output_dir = dir.path();
  std::ostringstream out;
  ASSERT_EQ(RunBatch({test::CorpusDir() / "stream-mp3-soundstreamhead-45-blocks-cws.swf"}, options, out), 0);
  const fs::path stream = dir.path() / "0.MP3";
  ASSERT_TRUE(fs::exists(stream)) << out.str();
  const fs::path report = dir.path() / "probe.txt";
  const std::string command = "ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames "
                              "-of default=noprint_wrappers=1 \"" + stream.string() + "\" > \"" +
                              report.string() + "\" 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(report);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("codec_name=mp3"), std::string::npos) << text;
  EXPECT_EQ(text.find("error"), std::string::npos) << text;
  EXPECT_EQ(text.find("nb_read_frames=0"), std::string::npos) << text;
}

}  // namespace
}  // namespace quarrimo
