// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark movies must be what they claim: well-formed to the last
// byte, the same for the same seed, and with a manifest that points at real
// media. A generator fault would otherwise show up as a wrong benchmark
// figure, not as a failure.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "floor_io.h"
#include "movie_generator.h"
#include "codec/inflate.h"
#include "extract/extractor.h"
#include "swf/movie.h"
#include "swf/tag.h"

namespace quarrimo::bench {
namespace {

namespace fs = std::filesystem;

// The shared movie and the ones the tests generate again must have this same size, because they
// are compared byte for byte.
constexpr std::uint64_t kSize = 2'000'000;

// Generates one movie and its manifest before the first test and shares both through static
// members, so the tests must leave them as they are. A test that makes the movie again has to
// repeat the size and the seed, 7, to get the same bytes.
class GeneratedMovie : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MovieParams params;
    params.size = kSize;
    params.seed = 7;
    // One call fills both members, so the manifest's offsets and counts belong to exactly these
    // bytes.
    movie_ = new std::vector<std::uint8_t>(GenerateMovieBytes(params, &manifest_));
  }
  static void TearDownTestSuite() { delete movie_; }

  static std::vector<std::uint8_t>* movie_;
  static MovieManifest manifest_;
};
std::vector<std::uint8_t>* GeneratedMovie::movie_ = nullptr;
MovieManifest GeneratedMovie::manifest_;

// Walks the tags of `body` from `pos`; returns the codes met, or fails the
// test at a header or body that does not fit.
std::map<std::uint16_t, std::uint64_t> WalkAll(ByteView body, std::uint64_t pos, std::uint64_t& end_at) {
  // Counts only the level being walked. end_at is written only when an End tag is met and then
  // holds the offset of that tag's header; after a failure it keeps the caller's value.
  std::map<std::uint16_t, std::uint64_t> codes;
  while (true) {
    const auto h = DecodeTagHeader(body, pos);
    if (!h) {
      ADD_FAILURE() << "tag header at " << pos << " does not fit";
      return codes;
    }
    ++codes[h->code];
    if (h->code == 0) {
      end_at = pos;
      return codes;
    }
    // A body may end exactly at the end of the data; only one that goes beyond it is refused.
    if (h->body + h->length > body.size()) {
      ADD_FAILURE() << "tag " << h->code << " at " << pos << " runs past the end";
      return codes;
    }
    if (h->code == 39) {  // sprites end with their own End tag, inside their body
      std::uint64_t inner_end = 0;
      const ByteView sprite = body.subspan(h->body, h->length);
      // The tags of a sprite start after its two-byte id and two-byte frame count. The map
      // returned here is dropped, so nested tags don't enter the top-level counts.
      WalkAll(sprite, 4, inner_end);
      // The End tag is two bytes of header with no body, so a sprite must stop right behind it.
      EXPECT_EQ(inner_end + 2, sprite.size()) << "sprite at " << pos;
    }
    pos = h->body + h->length;
  }
}

TEST_F(GeneratedMovie, IsWellFormedToItsLastByteAndHoldsEveryKind) {
  const auto& m = *movie_;
  ASSERT_EQ(m.size(), kSize);
  EXPECT_EQ(std::memcmp(m.data(), "FWS", 3), 0);
  // FileLength is the little-endian number at offset 4 and covers the whole movie, header
  // included.
  EXPECT_EQ(LoadLe32(m.data() + 4), kSize);

  std::uint64_t end_at = 0;
  // Byte 8 begins the frame rectangle, whose first five bits give the width of its fields, so the
  // offset of the first tag depends on it.
  const auto codes = WalkAll(m, FirstTagOffset(m[8]), end_at);
  // A code that never occurred counts as 0, where at() alone would throw.
  auto count = [&codes](std::uint16_t code) { return codes.count(code) ? codes.at(code) : 0; };
  EXPECT_EQ(end_at, kSize - 2) << "the End tag must be the movie's last two bytes";

  const TagCounts& t = manifest_.tags;
  EXPECT_EQ(count(21), t.jpeg2);
  EXPECT_EQ(count(35), t.jpeg3);
  EXPECT_EQ(count(6), t.define_bits);
  EXPECT_EQ(count(8), 1u);
  EXPECT_EQ(count(20), t.lossless[0] + t.lossless[1] + t.lossless[2]);
  EXPECT_EQ(count(14), t.define_sound);
  // Stream heads come under two tag codes, and the manifest keeps one counter for both.
  EXPECT_EQ(count(18) + count(45), t.stream_heads);
  EXPECT_EQ(count(19), t.stream_blocks);
  EXPECT_EQ(count(39), t.sprites);
  // Equal counts would also hold if a kind were absent on both sides, so the main kinds must
  // really occur.
  for (std::uint64_t n : {t.jpeg2, t.jpeg3, t.define_bits, t.lossless[0], t.lossless[1], t.lossless[2],
                          t.define_sound, t.stream_heads, t.sprites})
    EXPECT_GT(n, 0u);
}

TEST_F(GeneratedMovie, ManifestPointsAtTheMedia) {
  const auto& m = *movie_;
  ASSERT_FALSE(manifest_.items.empty());
  std::set<std::string> names;
  std::map<std::string, int> kinds;
  for (const ExpectedItem& item : manifest_.items) {
    SCOPED_TRACE(item.name);
    EXPECT_TRUE(names.insert(item.name).second) << "names must be unique";
    ++kinds[item.kind];
    // Keeps the two signature bytes read below inside the movie; as an ASSERT it ends the test
    // before a bad offset is used.
    ASSERT_LE(item.slice_offset + 2, m.size());
    if (item.kind == "jpg") {
      EXPECT_EQ(m[item.slice_offset], 0xFF);
      EXPECT_EQ(m[item.slice_offset + 1], 0xD8);
    }
    if (item.kind == "bmp") {
      ASSERT_LE(item.zlib_offset + item.zlib_length, m.size());
      std::vector<std::uint8_t> out;
      const auto r = InflateAppend(ByteView(m).subspan(item.zlib_offset, item.zlib_length), SIZE_MAX, out);
      EXPECT_EQ(r.status, InflateResult::Status::StreamEnd);
      EXPECT_EQ(out.size(), item.inflated_size);
      // With 16 palette colours, the inflated data has 48 bytes of palette and the BMP 64, plus 54
      // bytes of headers.
      EXPECT_GT(item.size, item.inflated_size);  // headers (and palette) on top
    }
  }
  EXPECT_GT(kinds["jpg"], 0);
  EXPECT_GT(kinds["bmp"], 0);
  EXPECT_GT(kinds["MP3"], 0);
  EXPECT_GT(kinds["WAV"], 0);
  EXPECT_EQ(kinds.count(""), 0u) << "every item of a generated movie can be saved";
}

TEST_F(GeneratedMovie, SameSeedSameMovieOtherSeedOtherMovie) {
  MovieParams params;
  params.size = kSize;
  params.seed = 7;
  EXPECT_TRUE(GenerateMovieBytes(params) == *movie_);
  params.seed = 8;
  EXPECT_FALSE(GenerateMovieBytes(params) == *movie_);
}

TEST_F(GeneratedMovie, FilesHoldTheSameMovieAndTheManifestRoundTrips) {
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::path(::testing::TempDir()) / ("quarrimo-gen-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  MovieParams params;
  params.size = kSize;
  params.seed = 7;
  const MovieManifest written = GenerateMovie(params, {dir / "m.fws.swf", dir / "m.cws.swf", dir / "m.zws.swf"});
  WriteManifest(written, dir / "m.tsv");
  const MovieManifest read = ReadManifest(dir / "m.tsv");

  const RawBuffer fws = ReadFileRaw(dir / "m.fws.swf");
  const RawBuffer cws_file = ReadFileRaw(dir / "m.cws.swf");
  const RawBuffer cws = LoadMovieFloor(dir / "m.cws.swf");
  const RawBuffer zws = LoadMovieFloor(dir / "m.zws.swf");
  // Everything is in memory by now, so a failed ASSERT below leaves no files behind.
  fs::remove_all(dir);

  ASSERT_EQ(fws.size, kSize);
  EXPECT_EQ(std::memcmp(fws.data.get(), movie_->data(), kSize), 0);
  EXPECT_EQ(std::memcmp(cws_file.data.get(), "CWS", 3), 0);
  EXPECT_LT(cws_file.size, kSize);
  ASSERT_EQ(cws.size, kSize);
  // The first three bytes name the compression and are left out; version, FileLength and tags must
  // match the plain movie.
  EXPECT_EQ(std::memcmp(cws.data.get() + 3, movie_->data() + 3, kSize - 3), 0);
  ASSERT_EQ(zws.size, kSize);
  EXPECT_EQ(std::memcmp(zws.data.get() + 3, movie_->data() + 3, kSize - 3), 0);

  EXPECT_EQ(read.file_length, kSize);
  EXPECT_EQ(read.seed, 7u);
  EXPECT_EQ(read.tags.stream_blocks, written.tags.stream_blocks);
  ASSERT_EQ(read.items.size(), written.items.size());
  for (std::size_t i = 0; i < read.items.size(); ++i) {
    EXPECT_EQ(read.items[i].name, written.items[i].name);
    EXPECT_EQ(read.items[i].kind, written.items[i].kind);
    EXPECT_EQ(read.items[i].size, written.items[i].size);
    EXPECT_EQ(read.items[i].zlib_offset, written.items[i].zlib_offset);
  }
}

TEST(MovieParamsLimits, SizesOutsideTheRangeAreRefused) {
  MovieParams params;
  params.size = kMinMovieSize - 1;
  EXPECT_THROW(GenerateMovieBytes(params), std::runtime_error);
  // FileLength has 32 bits, so 4,294,967,295 is the largest value it can state and this is the
  // first one beyond it.
  params.size = std::uint64_t{1} << 32;
  EXPECT_THROW(GenerateMovieBytes(params), std::runtime_error);
}

}  // namespace
}  // namespace quarrimo::bench
