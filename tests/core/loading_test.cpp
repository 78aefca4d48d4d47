// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a movie: the read, the header checks and their messages, inflation.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "extract/catalogue.h"
#include "platform/file_io.h"
#include "codec/growing_output.h"
#include "codec/inflate.h"
#include "recording_front_end.h"
#include "extract/messages.h"
#include "extract/extractor.h"
#include "swf/movie.h"
#include "hostile_support.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::RecordingFrontEnd;
using test::ShownMessage;
using test::SwfBuilder;
using test::Text;
using test::U32;
using test::U8;

struct Opened {
  bool ok;
  RecordingFrontEnd ui;
};

// With a memory limit of its own (not half of what this machine has), so
// that a movie claiming gigabytes opens the same everywhere.
Opened Open(const Bytes& file) {
  Opened o{false, {}};
  Catalogue catalogue;
  Limits limits;
  limits.memory = std::uint64_t{8} << 30;
  SwfExtractor extractor(catalogue, o.ui, limits);
  o.ok = extractor.ExtractSwfFromBytes(file);
  return o;
}

TEST(RectBytes, FirstTagOffsetFollowsNbits) {
  struct Case {
    std::uint8_t nbits;
    std::uint32_t rect_bytes;
    std::uint32_t first_tag;
  };
  for (const Case c : {Case{0, 1, 13}, {1, 2, 14}, {3, 3, 15}, {15, 9, 21}, {16, 9, 21}, {31, 17, 29}}) {
    const auto first_byte = static_cast<std::uint8_t>(c.nbits << 3 | 0x5);  // low bits belong to Xmin
    EXPECT_EQ(RectBytes(first_byte), c.rect_bytes) << "Nbits " << int(c.nbits);
    EXPECT_EQ(FirstTagOffset(first_byte), c.first_tag) << "Nbits " << int(c.nbits);
  }
}

TEST(RectBytes, EveryNbitsWalksToItsEndTag) {
  for (std::uint8_t nbits = 0; nbits < 32; ++nbits) {
    for (const Bytes& movie : {SwfBuilder().RectNbits(nbits).End().Fws(), SwfBuilder().RectNbits(nbits).End().Cws()}) {
      Opened o = Open(movie);
      EXPECT_TRUE(o.ok) << "Nbits " << int(nbits);
      EXPECT_TRUE(o.ui.messages.empty()) << "Nbits " << int(nbits) << ": " << o.ui.messages[0].text;
    }
  }
}

// What the header says comes out typed, for each form of movie: the stage
// with its signed fields, the frame rate and count; nothing for a movie
// that is refused.
TEST(MovieHeader, TellsWhatEveryFormStates) {
  SwfBuilder movie;
  movie.Version(9).Stage(16, -200, 11000, 40, 8040).FrameRate(0x1DF8).Frames(1234).Tag(14, Bytes(12, 1)).End();
  struct Case {
    const char* form;
    Bytes file;
    SwfCompression compression;
  };
  for (const Case& c : {Case{"FWS", movie.Fws(), SwfCompression::kNone}, Case{"CWS", movie.Cws(), SwfCompression::kZlib},
                        Case{"ZWS", movie.Zws(), SwfCompression::kLzma}}) {
    SCOPED_TRACE(c.form);
    const OpenedMovie opened = OpenMovie(MovieBytes(c.file.begin(), c.file.end()));
    ASSERT_TRUE(opened.header);
    const MovieHeader& h = *opened.header;
    EXPECT_EQ(h.version, 9);
    EXPECT_EQ(h.compression, c.compression);
    EXPECT_EQ(h.file_length, opened.data->size());
    EXPECT_EQ(h.stage, (TwipsRect{-200, 11000, 40, 8040}));
    EXPECT_EQ(h.stage.Width(), 11200);
    EXPECT_EQ(h.frame_rate_8_8, 0x1DF8);
    EXPECT_DOUBLE_EQ(h.FrameRate(), 29.96875);
    EXPECT_EQ(h.frame_count, 1234);
  }
  const Bytes old_movie = SwfBuilder().Version(4).End().Fws();
  EXPECT_FALSE(OpenMovie(MovieBytes(old_movie.begin(), old_movie.end())).header);

  // The extractor has the header of a movie it read, and none for one it
  // refused, whichever way: a plain movie beyond the budget as a compressed one.
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
  Limits small;
  small.memory = 1 << 20;
  SwfExtractor extractor(catalogue, ui, small);
  ASSERT_TRUE(extractor.ExtractSwfFromBytes(movie.Cws()));
  EXPECT_EQ(extractor.Header()->frame_count, 1234);
  const Bytes big = SwfBuilder().LongTag(2, Bytes(2 << 20, 0)).End().Fws();
  for (const Bytes& refused : {big, SwfBuilder().LongTag(2, Bytes(2 << 20, 0)).End().Cws(), old_movie}) {
    EXPECT_FALSE(extractor.ExtractSwfFromBytes(refused));
    EXPECT_FALSE(extractor.Header());
  }
}

TEST(HeaderChecks, MessagesAndResults) {
  const ShownMessage version{VersionMessage(), ""};
  const ShownMessage not_swf{kNotSwfFile, kMessageCaption};
  struct Case {
    const char* name;
    Bytes file;
    bool ok;
    std::vector<ShownMessage> messages;
  };
  const Case cases[] = {
      {"plain movie", SwfBuilder().End().Fws(), true, {}},
      {"compressed movie", SwfBuilder().End().Cws(), true, {}},
      {"version 4 movie", SwfBuilder().Version(4).End().Fws(), false, {version}},
      {"version 255 accepted", SwfBuilder().Version(255).End().Fws(), true, {}},
      {"ZIP archive gets the version message", Concat({Text("PK"), U8(3), U8(4), Bytes(40, 0)}), false, {version}},
      {"JFIF file is no SWF", Concat({Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Bytes(40, 0)}), false, {not_swf}},
      {"lower-case signature is no SWF", Concat({Text("fws"), U8(6), U32(30), Bytes(30, 0)}), false, {not_swf}},
      {"LZMA movie too short for its LZMA fields", Concat({Text("ZWS"), U8(13), U32(30), Bytes(8, 0)}), false,
       {not_swf}},
      {"empty file", {}, false, {not_swf}},
      {"three bytes", Text("FWS"), false, {not_swf}},
      {"header cut short", Concat({Text("FWS"), U8(6), U8(1)}), false, {not_swf}},
      {"no room for the RECT", Concat({Text("FWS"), U8(6), U32(8)}), false, {not_swf}},
      {"RECT of Nbits 31 in a short file", Concat({Text("FWS"), U8(6), U32(20), U8(0xF8), Bytes(10, 0)}), false,
       {not_swf}},
      {"compressed FileLength below 8", SwfBuilder().FileLength(7).End().Cws(), false, {not_swf}},
  };
  for (const Case& c : cases) {
    Opened o = Open(c.file);
    EXPECT_EQ(o.ok, c.ok) << c.name;
    EXPECT_EQ(o.ui.messages, c.messages) << c.name;
    EXPECT_TRUE(o.ui.lines.empty()) << c.name;
    EXPECT_EQ(o.ui.clears, 1) << c.name;
  }
}

TEST(HeaderChecks, FileLengthThatDiffersFromTheFileIsWalkedOverTheBytesRead) {
  for (std::uint32_t length : {0u, 3u, 100000u, 0xFFFFFFFFu}) {
    Opened o = Open(SwfBuilder().FileLength(length).End().Fws());
    EXPECT_TRUE(o.ok) << length;
    EXPECT_TRUE(o.ui.messages.empty()) << length;
    ASSERT_FALSE(o.ui.progress.empty());
    for (int p : o.ui.progress) EXPECT_TRUE(p >= 0 && p <= 100) << length;
    EXPECT_EQ(o.ui.progress.back(), 0);
  }
}

TEST(ReadFile, UnreadableFileGetsTheFileAccessError) {
  RecordingFrontEnd ui;
  Catalogue catalogue;
  SwfExtractor extractor(catalogue, ui);
  EXPECT_FALSE(extractor.ExtractSwf("/nonexistent/folder/movie.swf"));
  EXPECT_EQ(ui.messages, (std::vector<ShownMessage>{{kFileAccessError, ""}}));
  EXPECT_FALSE(extractor.ExtractSwf(""));  // a double-click with nothing selected
  EXPECT_FALSE(extractor.ExtractSwf(std::filesystem::temp_directory_path()));  // a folder
  EXPECT_EQ(ui.clears, 3);
}

TEST(ReadFile, ReadsAMovieFromDisk) {
  const auto path = std::filesystem::temp_directory_path() / "quarrimo-loading-test.swf";
  const Bytes movie = SwfBuilder().End().Cws();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()),
                                              static_cast<std::streamsize>(movie.size()));
  RecordingFrontEnd ui;
  Catalogue catalogue;
  SwfExtractor extractor(catalogue, ui);
  EXPECT_TRUE(extractor.ExtractSwf(path));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(extractor.SwfSize(), 8 + SwfBuilder().End().Body().size());
  std::filesystem::remove(path);
}

// Two sounds around a shape nobody lists. The bytes do not compress, so a
// cut near the end of the stream lands in the shape, after the first sound.
SwfBuilder TwoSounds() {
  return SwfBuilder()
      .Tag(14, Concat({test::U16(1), U8(0x2E), U32(10), test::Noise(40, 1)}))
      .LongTag(2, test::Noise(3000, 2))
      .Tag(14, Concat({test::U16(2), U8(0x2E), U32(10), test::Noise(40, 3)}))
      .End();
}

TEST(Zws, ReadsAsThePlainMovieDoesAndAsTheXzToolsDecodeIt) {
  const SwfBuilder movie = TwoSounds();
  const Bytes zws = movie.Zws();
  const OpenedMovie opened = OpenMovie(MovieBytes(zws.begin(), zws.end()));
  ASSERT_FALSE(opened.refusal);
  ASSERT_FALSE(opened.damage) << opened.damage->detail;
  const Bytes fws = movie.Fws();
  EXPECT_TRUE(std::equal(opened.data->begin() + 8, opened.data->end(), fws.begin() + 8, fws.end()));

  // The xz tools, given the same LZMA data as an .lzma file, agree byte for byte.
  const auto dir = std::filesystem::temp_directory_path();
  const auto lzma_file = dir / ("quarrimo-zws-" + std::to_string(::getpid()) + ".lzma");
  const Bytes alone = Concat({Bytes(zws.begin() + 12, zws.begin() + 17), test::U32(0xFFFFFFFF), test::U32(0xFFFFFFFF),
                              Bytes(zws.begin() + 17, zws.end())});
  std::ofstream(lzma_file, std::ios::binary).write(reinterpret_cast<const char*>(alone.data()),
                                                   static_cast<std::streamsize>(alone.size()));
  const std::string command = "xz --format=lzma --decompress --stdout '" + lzma_file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  Bytes decoded;
  std::uint8_t buf[4096];
  while (const std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) decoded.insert(decoded.end(), buf, buf + n);
  EXPECT_EQ(::pclose(pipe), 0) << "xz could not decode the data";
  std::filesystem::remove(lzma_file);
  EXPECT_TRUE(std::equal(opened.data->begin() + 8, opened.data->end(), decoded.begin(), decoded.end()));

  Opened o = Open(zws);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.ui.lines, (std::vector<std::string>{"1.MP3", "2.MP3"}));
  EXPECT_TRUE(o.ui.problems.empty());
}

TEST(Zws, DamagedStreamsAreReadUpToTheDamage) {
  const Bytes zws = TwoSounds().Zws();
  Bytes cut(zws.begin(), zws.end() - 60);
  Bytes corrupt = zws;
  for (std::size_t i = 60; i < 100; ++i) corrupt[i] ^= 0xA5;
  Bytes huge = zws;  // claims 4 GB; the stream yields what it holds
  huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
  Bytes big_dictionary = zws;  // properties that ask for a 4 GB dictionary
  big_dictionary[13] = big_dictionary[14] = big_dictionary[15] = big_dictionary[16] = 0xFF;
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"cut short", cut, {"1.MP3"}},
      {"corrupt in the middle", corrupt, {"1.MP3"}},
      {"claiming 4 GB", huge, {"1.MP3", "2.MP3"}},
  };
  for (const Case& c : cases) {
    Opened o = Open(c.file);
    EXPECT_TRUE(o.ok) << c.name;
    ASSERT_FALSE(o.ui.problems.empty()) << c.name;
    EXPECT_EQ(o.ui.problems.front().code, ReadCode::kCompressedBodyDamaged) << c.name;
    EXPECT_EQ(o.ui.problems.front().detail.rfind("lzma: ", 0), 0u) << c.name;
    // What was read before the damage is listed; a corrupt stream may yield
    // garbage before liblzma notices, but never an item past the damage.
    for (const std::string& line : c.lines)
      EXPECT_NE(std::find(o.ui.lines.begin(), o.ui.lines.end(), line), o.ui.lines.end()) << c.name << ": " << line;
    EXPECT_EQ(o.ui.messages.front().text.rfind("这个SWF文件的压缩数据已损坏，已列出损坏处之前找到的资源（lzma: ", 0), 0u)
        << c.name;
  }
  // Properties the decoder refuses, or a dictionary beyond its memory, leave
  // no movie to read: a damaged movie, said as one, not a file of another kind.
  Bytes bad_properties = zws;
  bad_properties[12] = 0xFF;  // lc/lp/pb beyond 225
  const std::pair<const char*, const Bytes*> refused[] = {{"dictionary of 4 GB", &big_dictionary},
                                                          {"invalid properties", &bad_properties}};
  for (const auto& [name, file] : refused) {
    Opened o = Open(*file);
    EXPECT_FALSE(o.ok) << name;
    EXPECT_EQ(o.ui.codes(), std::vector<ProblemCode>{ReadCode::kCompressedBodyDamaged}) << name;
    ASSERT_FALSE(o.ui.problems.empty());
    EXPECT_EQ(o.ui.problems.front().detail.rfind("lzma: ", 0), 0u) << name << ": " << o.ui.problems.front().detail;
  }
}

TEST(Inflate, StopsAtTheStreamEndOrTheLimit) {
  const Bytes data = Concat({Text("movie body "), Bytes(5000, 7)});
  const Bytes z = test::ZlibCompress(data);
  struct Case {
    const char* name;
    Bytes input;
    std::size_t max;
    InflateResult::Status status;
    std::size_t produced;
  };
  const Case cases[] = {
      {"whole stream", z, data.size(), InflateResult::Status::StreamEnd, data.size()},
      {"asked for more than the stream holds", z, data.size() + 100, InflateResult::Status::StreamEnd, data.size()},
      {"bytes after the stream are not read", Concat({z, Bytes(100, 0xAB)}), 1 << 20,
       InflateResult::Status::StreamEnd, data.size()},
      {"limit before the stream ends", z, 1000, InflateResult::Status::OutputFull, 1000},
      {"stream cut short", Bytes(z.begin(), z.begin() + static_cast<long>(z.size() / 2)), data.size(),
       InflateResult::Status::Truncated, 0},
      {"not zlib at all", Bytes(64, 0x55), data.size(), InflateResult::Status::Corrupt, 0},
  };
  for (const Case& c : cases) {
    Bytes out{1, 2, 3};
    const InflateResult r = InflateAppend(c.input, c.max, out);
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status != InflateResult::Status::Truncated) {
      EXPECT_EQ(r.produced, c.produced) << c.name;
    }
    EXPECT_EQ(out.size(), 3 + r.produced) << c.name;
    EXPECT_EQ(out[0], 1) << c.name;
    if (r.produced > 0) {
      EXPECT_TRUE(std::equal(out.begin() + 3, out.end(), data.begin())) << c.name;
    }
  }
}

// Checking data without keeping it tells what inflating it into a buffer of
// the same room tells: status, bytes produced and zlib's words, also past the
// small buffer it reuses, and also for a stream that only one of the two
// decoders takes; and so does inflating piece by piece, with the same bytes.
TEST(Inflate, DiscardingTellsWhatInflatingIntoABufferTells) {
  {
    Bytes out(24 * 24 * 4);
    ASSERT_EQ(ZlibInflateInto(test::kInvalidCodeForZlib, out).status, InflateResult::Status::Corrupt);
    ASSERT_EQ(InflateInto(test::kInvalidCodeForZlib, out).status, InflateResult::Status::StreamEnd);
  }
  const Bytes data = test::Noise(3 << 20);
  const Bytes z = test::ZlibCompress(data);
  Bytes bad_sum = z;
  bad_sum.back() ^= 0xFF;
  Bytes broken = z;
  for (std::size_t i = z.size() / 2; i < z.size() / 2 + 64; ++i) broken[i] ^= 0x5A;
  const std::pair<const char*, Bytes> inputs[] = {
      {"whole", z}, {"wrong checksum", bad_sum}, {"corrupt in the middle", broken},
      {"cut short", Bytes(z.begin(), z.begin() + static_cast<long>(z.size() / 3))}, {"not zlib", Bytes(64, 0x55)},
      {"taken by libdeflate, rejected by zlib", test::kInvalidCodeForZlib}};
  for (const auto& [name, input] : inputs)
    for (const std::size_t room : {std::size_t{0}, std::size_t{1000}, data.size() - 1, data.size(), data.size() + 100}) {
      SCOPED_TRACE(std::string(name) + ", room " + std::to_string(room));
      Bytes out(room);
      const InflateResult into = InflateInto(input, out);
      const InflateResult discarded = InflateDiscard(input, room);
      EXPECT_EQ(discarded.status, into.status);
      EXPECT_EQ(discarded.produced, into.produced);
      EXPECT_EQ(discarded.message, into.message);
      // Handed on a piece at a time, the bytes are those too.
      Bytes handed(room);
      const InflateResult each = Inflater().Each(input, room, [&](std::size_t at, std::span<const std::uint8_t> part) {
        std::copy(part.begin(), part.end(), handed.begin() + static_cast<std::ptrdiff_t>(at));
      });
      EXPECT_EQ(each.status, into.status);
      EXPECT_EQ(each.produced, into.produced);
      EXPECT_EQ(each.message, into.message);
      EXPECT_TRUE(std::equal(handed.begin(), handed.begin() + static_cast<std::ptrdiff_t>(each.produced), out.begin()));
    }
}

TEST(Inflate, CorruptChecksumKeepsTheBytesProduced) {
  const Bytes data(3000, 9);
  Bytes z = test::ZlibCompress(data);
  z.back() ^= 0xFF;  // the Adler-32 check
  Bytes out;
  const InflateResult r = InflateAppend(z, 1 << 20, out);
  EXPECT_EQ(r.status, InflateResult::Status::Corrupt);
  EXPECT_EQ(out, data);
  EXPECT_FALSE(r.message.empty());
}

TEST(Inflate, ABombIsBoundedByWhatTheLimitAllows) {
  const Bytes z = test::ZlibCompress(Bytes(64u << 20, 0), 9);  // 64 MB of zeros in about 64 KB
  Bytes out;
  const InflateResult r = InflateAppend(z, 1u << 20, out);
  EXPECT_EQ(r.status, InflateResult::Status::OutputFull);
  EXPECT_EQ(out.size(), 1u << 20);
  EXPECT_LE(out.capacity(), 2u << 20);
}

// `data` as zlib's deflate writes it in `framing`, at `level`, optionally
// after a preset dictionary (zlib) or with a header checksum (gzip).
Bytes Deflated(const Bytes& data, DeflateFraming framing, int level, const std::string& dictionary = {},
               bool header_crc = false) {
  const int window_bits = framing == DeflateFraming::kGzip ? 31 : framing == DeflateFraming::kRaw ? -15 : 15;
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  if (!dictionary.empty())
    deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
  gz_header header{};
  header.hcrc = header_crc ? 1 : 0;
  if (header_crc) {
    EXPECT_EQ(deflateSetHeader(&zs, &header), Z_OK);
  }
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 64);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The whole-buffer fast path may only ever answer when zlib would give the
// very same bytes, in every wrapping: streams whole, cut short, damaged at
// random places, with a wrong checksum, wanting a dictionary, with a gzip
// header checksum (right or wrong), followed by junk, or longer than the room
// given all come out as zlib alone makes them.
TEST(Inflate, FastPathAlwaysAgreesWithZlibInEveryFraming) {
  Bytes data(40000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i % 97 < 60) ? i / 300 : i * 7);
  for (const DeflateFraming framing : {DeflateFraming::kZlib, DeflateFraming::kGzip, DeflateFraming::kRaw}) {
    SCOPED_TRACE("framing " + std::to_string(static_cast<int>(framing)));
    std::vector<Bytes> streams;
    for (const int level : {0, 1, 9}) streams.push_back(Deflated(data, framing, level));
    if (framing == DeflateFraming::kZlib) streams.push_back(Deflated(data, framing, 6, "dictionary words"));
    if (framing == DeflateFraming::kGzip) {
      streams.push_back(Deflated(data, framing, 6, {}, true));
      Bytes wrong_header_crc = streams.back();
      wrong_header_crc[10] ^= 1;  // the header checksum follows the 10 fixed header bytes
      streams.push_back(wrong_header_crc);
    }
    {  // zlib's own output inflates to the data, whole
      Bytes whole{7};
      EXPECT_EQ(InflateAppend(streams.front(), data.size(), whole, framing).status, InflateResult::Status::StreamEnd);
      EXPECT_TRUE(std::equal(whole.begin() + 1, whole.end(), data.begin(), data.end()));
    }
    std::vector<Bytes> inputs;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const Bytes& z : streams) {
      inputs.push_back(z);
      inputs.push_back(Concat({z, Bytes(50, 0xEE)}));
      for (const std::size_t cut : {std::size_t{1}, std::size_t{2}, z.size() / 3, z.size() - 4, z.size() - 1})
        inputs.emplace_back(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(cut));
      Bytes wrong_sum = z;
      wrong_sum.back() ^= 1;
      inputs.push_back(wrong_sum);
      for (int i = 0; i < 150; ++i) {
        Bytes flipped = z;
        flipped[next() % flipped.size()] ^= static_cast<std::uint8_t>(1u << (next() % 8));
        inputs.push_back(flipped);
      }
    }
    inputs.push_back({});
    for (std::size_t n = 0; n < inputs.size(); ++n) {
      for (const std::size_t room : {data.size(), data.size() - 1, data.size() + 10, std::size_t{100}}) {
        SCOPED_TRACE("input " + std::to_string(n) + ", room " + std::to_string(room));
        Bytes fast(room, 0);
        Bytes reference(room, 0);
        const InflateResult f = InflateInto(inputs[n], fast, framing);
        const InflateResult z = ZlibInflateInto(inputs[n], reference, framing);
        ASSERT_EQ(f.status, z.status);
        ASSERT_EQ(f.produced, z.produced);
        ASSERT_EQ(f.message, z.message);
        ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + static_cast<std::ptrdiff_t>(f.produced), reference.begin()));
        Bytes appended{7};
        const InflateResult a = InflateAppend(inputs[n], room, appended, framing);
        ASSERT_EQ(a.status, z.status);
        ASSERT_EQ(a.produced, z.produced);
        ASSERT_TRUE(std::equal(appended.begin() + 1, appended.end(), reference.begin()));
      }
    }
  }
}

// The decoders' buffer grows by what they yield and stops exactly at the
// limit, keeping only what each call wrote.
TEST(GrowingOutput, GrowsWithWhatIsWrittenAndStopsAtTheLimit) {
  constexpr std::size_t kLimit = 300000;
  Bytes out{1, 2, 3};
  GrowingOutput<Bytes> grow(out, kLimit);
  std::size_t calls = 0;
  while (!grow.full()) {
    const std::span<std::uint8_t> room = grow.Room();
    ASSERT_FALSE(room.empty());
    ASSERT_LE(grow.produced(), kLimit);
    std::fill(room.begin(), room.end(), static_cast<std::uint8_t>(++calls));
    grow.Keep(room.size());
  }
  EXPECT_EQ(grow.produced(), kLimit);
  EXPECT_EQ(out.size(), 3 + kLimit);
  EXPECT_EQ(calls, 4u);  // 64 KiB, 64 KiB, 128 KiB, then what is left
  EXPECT_TRUE(grow.Room().empty());
  grow.Keep(0);
  EXPECT_EQ(out.size(), 3 + kLimit);

  Bytes partial;
  GrowingOutput<Bytes> part(partial, kLimit);
  const std::span<std::uint8_t> room = part.Room();
  part.Keep(room.size() / 2);  // a call that wrote half its room
  EXPECT_EQ(partial.size(), room.size() / 2);
  EXPECT_EQ(part.produced(), room.size() / 2);
}

// Buffers this large are put on huge pages before they are filled; the bytes
// must come out the same, whole or cut short.
TEST(LargeBuffers, ReadAndInflateGiveTheSameBytes) {
  Bytes data(12u << 20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 31 + i / 4096) % 251);
  const Bytes z = test::ZlibCompress(data);

  Bytes whole{1, 2};
  const InflateResult r = InflateAppend(z, data.size(), whole);
  EXPECT_EQ(r.status, InflateResult::Status::StreamEnd);
  ASSERT_EQ(whole.size(), 2 + data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), whole.begin() + 2));

  Bytes cut;
  const InflateResult t = InflateAppend(std::span<const std::uint8_t>(z).first(z.size() / 2), data.size(), cut);
  EXPECT_EQ(t.status, InflateResult::Status::Truncated);
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), data.size());
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), data.begin()));

  const auto path = std::filesystem::temp_directory_path() / "quarrimo-large-read-test.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
  EXPECT_EQ(ReadWholeFile(path), data);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace quarrimo
