// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile movies: truncated, lying, wrapping, bombing and deeply nested
// files. Each row gives what opening it must end in: the result, the problems
// reported (their codes, and where they happened when the row says), and the
// list lines that stay. Items made before the damage must stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "platform/bytes.h"
#include "hostile_support.h"
#include "recording_front_end.h"
#include "extract/messages.h"
#include "extract/extractor.h"
#include "swf_builder.h"
#include "timeline_fixtures.h"
#include "vector_fixtures.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::RecordingFrontEnd;
using test::Repeat;
using test::SwfBuilder;
using test::TagHeader;
using test::Text;
using test::U16;
using test::U32;
using test::U8;
using test::ZlibCompress;
using test::ZlibZeros;

// The first tag of a builder movie (Nbits 15): 8 + 9 + 4.
constexpr std::uint32_t kFirstTag = 21;

// A DefineSound with id `id`, MP3: one item, listed as "<id>.MP3".
Bytes Sound(std::uint16_t id) { return Concat({U16(id), U8(0x2E), U32(10), Repeat(0x11, 4)}); }
constexpr std::uint32_t kSoundTag = 2 + 11;  // header and body of Sound()

// A movie that makes the item "1.MP3" and then goes on with `rest`.
SwfBuilder AfterAnItem(const Bytes& rest) { return SwfBuilder().Tag(14, Sound(1)).Raw(rest); }

// A problem as a row expects it: the code always; the tag, offset,
// character and figures only where the row gives them.
struct Expected {
  ProblemCode code;
  std::optional<std::uint16_t> tag = std::nullopt;
  std::optional<std::uint64_t> offset = std::nullopt;
  std::optional<std::uint16_t> character = std::nullopt;
  std::optional<ProblemFigures> figures = std::nullopt;
  std::optional<ProblemCode> folded = std::nullopt;  // of a fold: the code it counts
};

Expected CutOffAt(std::uint64_t pos) { return {ReadCode::kMovieBrokenOff, std::nullopt, pos}; }
Expected TooLong(std::uint16_t code, std::uint64_t pos, std::uint64_t length) {
  return {ReadCode::kTagPastEnd, code, pos, std::nullopt, ProblemFigures{.length = length}};
}
Expected Skipped(ProblemCode why, std::uint16_t code, std::uint64_t pos) { return {why, code, pos}; }
const Expected kNotSwf{ReadCode::kNotSwf};

std::uint32_t FileLengthOf(const Bytes& movie) { return LoadLe32(movie.data() + 4); }

// A long-form tag header whose length makes B + L wrap past 2^32 to `wrap_to`.
Bytes WrappingTag(std::uint16_t code, std::uint32_t pos, std::uint32_t wrap_to) {
  const std::uint32_t body = pos + 6;
  return TagHeader(code, static_cast<std::uint32_t>(0x1'0000'0000ull - body + wrap_to), true);
}

// DefineSprite nested `depth` deep around one DefineSound.
Bytes NestedSprites(int depth) {
  Bytes inner = Concat({TagHeader(14, 11), Sound(9), U16(0)});
  for (int i = 0; i < depth; ++i) {
    Bytes body = Concat({U16(static_cast<std::uint16_t>(100 + i)), U16(1), inner, U16(0)});
    inner = Concat({TagHeader(39, body.size(), true), body});
  }
  return inner;
}

// `count` ShowFrame tags (code 1, empty body).
Bytes TinyTags(std::size_t count) {
  Bytes tags;
  tags.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) tags.insert(tags.end(), {0x40, 0x00});
  return tags;
}

// What making one listed item (as saving it does) must end in: a problem
// thrown, or the bytes with these notices.
struct Made {
  std::string line;
  std::optional<ProblemCode> thrown = std::nullopt;
  std::vector<ProblemCode> notices = {};
  std::optional<ProblemFigures> figures = std::nullopt;  // of the thrown problem, or of the first notice
};

struct Row {
  std::string name;
  Bytes file;
  bool ok;
  std::vector<Expected> problems;
  std::vector<std::string> lines;     // the items that stay, in order
  std::optional<std::uint64_t> memory_limit = std::nullopt;  // for the items of the walk
  ExtractMode mode = ExtractMode::kDefault;
  // Set: `lines` are only the first lines, and the list holds at most this many.
  std::optional<std::size_t> at_most_lines = std::nullopt;
  void (*tune)(Limits&) = nullptr;  // other limits than the defaults
  std::vector<Made> made = {};
  std::optional<std::string> frames = std::nullopt;  // --frames
};

std::vector<Row> LoaderRows() {
  std::vector<Row> rows;
  rows.push_back({"empty file", {}, false, {kNotSwf}, {}});
  // Every cut of a movie's first 11 bytes is shorter than its header and RECT.
  const Bytes fws = SwfBuilder().End().Fws(), cws = SwfBuilder().End().Cws();
  for (std::size_t n = 1; n <= 11; ++n) {
    rows.push_back({"plain movie cut to " + std::to_string(n) + " bytes", Bytes(fws.begin(), fws.begin() + n), false,
                    {kNotSwf}, {}});
    rows.push_back({"compressed movie cut to " + std::to_string(n) + " bytes", Bytes(cws.begin(), cws.begin() + n),
                    false, {kNotSwf}, {}});
  }
  rows.push_back({"RECT of Nbits 31 in a 20-byte file", Concat({Text("FWS"), U8(6), U32(20), U8(0xF8), Bytes(11, 0)}),
                  false, {kNotSwf}, {}});
  rows.push_back({"RECT of Nbits 31 inflating to 12 bytes",
                  Concat({Text("CWS"), U8(6), U32(300), ZlibCompress(Concat({U8(0xF8), Bytes(11, 0)}))}), false,
                  {kNotSwf}, {}});

  const SwfBuilder movie = AfterAnItem(U16(0));
  for (const std::uint32_t length : {0u, 7u, 0xFFFFFFFFu}) {
    const std::string claim = "FileLength " + std::to_string(length);
    rows.push_back({claim + ", plain", SwfBuilder(movie).FileLength(length).Fws(), true, {}, {"1.MP3"}});
    // A compressed movie below 8 has no room for its own header; one that
    // claims 4 GB inflates only as far as its stream goes.
    if (length < 8)
      rows.push_back({claim + ", compressed", SwfBuilder(movie).FileLength(length).Cws(), false, {kNotSwf}, {}});
    else
      rows.push_back({claim + ", compressed", SwfBuilder(movie).FileLength(length).Cws(), true, {}, {"1.MP3"}});
  }
  return rows;
}

std::vector<Row> WalkRows() {
  constexpr std::uint32_t next = kFirstTag + kSoundTag;  // the tag after the first item
  std::vector<Row> rows;
  rows.push_back({"B + L wraps to the start of the movie", AfterAnItem(WrappingTag(2, next, 0)).Fws(), true,
                  {TooLong(2, next, 0x1'0000'0000ull - (next + 6))}, {"1.MP3"}});
  rows.push_back({"B + L wraps back to the item before", AfterAnItem(WrappingTag(2, next, kFirstTag)).Fws(), true,
                  {TooLong(2, next, 0x1'0000'0000ull - (next + 6) + kFirstTag)}, {"1.MP3"}});
  rows.push_back({"B + L wraps back to the tag's own header", AfterAnItem(WrappingTag(14, next, next)).Fws(), true,
                  {TooLong(14, next, 0x1'0000'0000ull - 6)}, {"1.MP3"}});
  rows.push_back({"length 0xFFFFFFFF on a media tag", AfterAnItem(TagHeader(20, 0xFFFFFFFFu, true)).Cws(), true,
                  {TooLong(20, next, 0xFFFFFFFFu)}, {"1.MP3"}});
  rows.push_back({"tag header cut after one byte", AfterAnItem(U8(0x40)).Fws(), true, {CutOffAt(next)}, {"1.MP3"}});
  rows.push_back({"long tag header cut inside its length", AfterAnItem(Concat({U16(0x0BBF), U16(10)})).Fws(), true,
                  {CutOffAt(next)}, {"1.MP3"}});
  rows.push_back({"End tag in the long form cut after its code", AfterAnItem(U16(0x003F)).Fws(), true, {}, {"1.MP3"}});
  rows.push_back({"body runs past the end", AfterAnItem(Concat({TagHeader(14, 40), Sound(2)})).Fws(), true,
                  {TooLong(14, next, 40)}, {"1.MP3"}});
  rows.push_back({"no End tag", AfterAnItem({}).Fws(), true, {CutOffAt(next)}, {"1.MP3"}});

  // A million tiny tags cost one header each; the item after them is found.
  rows.push_back({"a million tiny tags", SwfBuilder().Raw(TinyTags(1'000'000)).Tag(14, Sound(2)).End().Fws(), true,
                  {}, {"2.MP3"}});
  rows.push_back({"a million tiny tags, compressed",
                  SwfBuilder().Tag(14, Sound(1)).Raw(TinyTags(1'000'000)).Tag(14, Sound(2)).End().Cws(), true, {},
                  {"1.MP3", "2.MP3"}});
  // The walk is flat: a sprite is passed over whole, however deep it nests.
  rows.push_back({"a sprite nested a thousand deep", AfterAnItem(NestedSprites(1000)).Tag(14, Sound(2)).End().Cws(),
                  true, {}, {"1.MP3", "2.MP3"}});
  return rows;
}

std::vector<Row> ZlibRows() {
  std::vector<Row> rows;
  // Deflate expands at most about 1032:1: 8 MB of zeros fit in about 8 KB.
  // The movie claims 4 GB; what it really holds is a long tag of zeros.
  const Bytes zeros(8 << 20, 0);
  const Bytes bomb_body = Concat({SwfBuilder().Tag(14, Sound(1)).Body(), TagHeader(2, 0xFFFFFFF0u, true), zeros});
  const Bytes bomb = Concat({Text("CWS"), U8(10), U32(0xFFFFFFFFu), ZlibCompress(bomb_body, 9)});
  EXPECT_LT(bomb.size(), 16u * 1024) << "the bomb should be a few KB";
  rows.push_back({"zlib bomb in the movie", bomb, true, {TooLong(2, kFirstTag + kSoundTag, 0xFFFFFFF0u)}, {"1.MP3"}});

  // Bytes that do not compress, so that the cut lands well after the item.
  Bytes noise(300);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  Bytes cut = SwfBuilder().Tag(14, Sound(1)).LongTag(2, noise).Tag(14, Sound(2)).End().Cws();
  cut.resize(cut.size() - 40);
  rows.push_back({"compressed stream cut short", cut, true, {{ReadCode::kCompressedBodyDamaged}}, {"1.MP3"}});
  return rows;
}

Bytes Lossless(std::uint16_t id, std::uint8_t format, std::uint16_t w, std::uint16_t h, const Bytes& compressed) {
  const Bytes table_size = format == 3 ? U8(255) : Bytes{};
  return Concat({U16(id), U8(format), U16(w), U16(h), table_size, compressed});
}

std::vector<Row> BitmapRows() {
  const Bytes few = ZlibCompress(Bytes(64, 0));
  // Rows whose bitmap is refused show one message for the skipped tag; the
  // items around it stay.
  auto around = [](const Bytes& bitmap) {
    return AfterAnItem(Concat({TagHeader(20, bitmap.size(), true), bitmap})).Tag(14, Sound(2)).End().Cws();
  };
  const std::vector<std::string> both{"1.MP3", "2.MP3"};
  std::vector<Row> rows;
  // A BMP just under 4 GB whose few KB of data inflate to 8 MB at most.
  rows.push_back({"zlib bomb in a bitmap", around(Lossless(7, 5, 32768, 32767, ZlibCompress(Bytes(8 << 20, 0), 9))),
                  true, {{MediaCode::kBitmapUnbacked, 20, std::nullopt, 7}}, both});
  rows.push_back({"4 × 65535 × 65535 bytes", around(Lossless(7, 5, 65535, 65535, few)), true, {{MediaCode::kBitmapTooLarge, 20}}, both});
  rows.push_back({"4 × 32768 × 32768 bytes: 2^32, 0 in 32 bits", around(Lossless(7, 5, 32768, 32768, few)), true,
                  {{MediaCode::kBitmapTooLarge, 20}}, both});
  rows.push_back({"2 × 65536 × 32768 bytes: 2^32, 0 in 32 bits", around(Lossless(7, 4, 65535, 32768, few)), true,
                  {{MediaCode::kBitmapTooLarge, 20}}, both});
  rows.push_back({"65536 × 65535 palette indices: fits a BMP, not its data",
                  around(Lossless(7, 3, 65535, 65535, few)), true, {{MediaCode::kBitmapUnbacked, 20, std::nullopt, 7}}, both});
  // Data that really fills its bitmap, and a small bitmap whose short data
  // leaves zero rows: both are made.
  rows.push_back({"bitmap its data really fills", around(Lossless(8, 5, 2048, 2048, ZlibCompress(Bytes(16 << 20, 0), 9))),
                  true, {}, {"1.MP3", "8.BMP", "2.MP3"}});
  rows.push_back({"small bitmap with short data", around(Lossless(9, 5, 100, 100, few)), true, {},
                  {"1.MP3", "9.BMP", "2.MP3"}});
  // Data zlib rejects: in the middle of the pixels, and in the checksum of
  // data that fills its bitmap exactly.
  Bytes broken = ZlibCompress(test::Noise(64 * 64 * 4));
  for (std::size_t i = broken.size() / 2; i < broken.size() / 2 + 16; ++i) broken[i] ^= 0xFF;
  rows.push_back({"bitmap data corrupt in the middle", around(Lossless(10, 5, 64, 64, broken)), true,
                  {{MediaCode::kBitmapDataCorrupt, 20, std::nullopt, 10}}, both});
  Bytes bad_sum = ZlibCompress(test::Noise(64 * 64 * 4));
  bad_sum.back() ^= 0x01;
  rows.push_back({"bitmap data with a wrong checksum", around(Lossless(11, 5, 64, 64, bad_sum)), true,
                  {{MediaCode::kBitmapDataCorrupt, 20, std::nullopt, 11}}, both});
  // Data that zlib rejects and libdeflate takes whole: listed and saved alike.
  rows.push_back({"bitmap data only libdeflate takes", around(Lossless(99, 5, 24, 24, test::kInvalidCodeForZlib)),
                  true, {}, {"1.MP3", "99.BMP", "2.MP3"}});
  // Each 4 MB of zeros, with no data at all: the first 16 fit the walk's
  // 64 MiB allowance for padding, the rest are refused.
  Bytes flood;
  for (int i = 0; i < 20; ++i) flood = Concat({flood, TagHeader(20, 7), Lossless(4, 5, 1000, 1000, {})});
  std::vector<std::string> sixteen{"1.MP3"};
  sixteen.insert(sixteen.end(), 16, "4.BMP");
  sixteen.push_back("2.MP3");
  rows.push_back({"a flood of bitmaps without data", AfterAnItem(flood).Tag(14, Sound(2)).End().Cws(), true,
                  std::vector<Expected>(4, {MediaCode::kBitmapUnbacked, 20}), sixteen});
  return rows;
}

// Offset of the first marker `code` (up to SOS) of a whole JPEG, found
// segment by segment.
std::size_t MarkerOffset(const Bytes& jpeg, std::uint8_t code) {
  std::size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p + 1] != code && jpeg[p + 1] != 0xDA)
    p += 2 + (std::size_t{jpeg[p + 2]} << 8 | jpeg[p + 3]);
  return p;
}

std::vector<Row> JpegRows() {
  constexpr std::uint32_t next = kFirstTag + kSoundTag;
  const Bytes jpeg = test::EncodeTestJpeg(16, 8);
  const Bytes no_sos(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(MarkerOffset(jpeg, 0xDA)));
  const Bytes no_soi(jpeg.begin() + 2, jpeg.end());
  const Bytes flash_prefix{0xFF, 0xD9, 0xFF, 0xD8};
  // Every row: an item, the tag under test, another item.
  auto around = [](std::uint16_t code, const Bytes& body) {
    return AfterAnItem(Concat({TagHeader(code, body.size(), true), body})).Tag(14, Sound(2)).End().Fws();
  };
  const ProblemCode no_scan = MediaCode::kJpegNoScan;
  std::vector<Row> rows;
  rows.push_back({"JPEG2 data with no SOS", around(21, Concat({U16(5), flash_prefix, no_sos})), true,
                  {{no_scan, 21, next, 5}}, {"1.MP3", "2.MP3"}});
  rows.push_back({"JPEG2 data with one SOI pair", around(21, Concat({U16(5), jpeg})), true, {},
                  {"1.MP3", "5a21.JPG", "2.MP3"}});
  rows.push_back({"JPEG2 data with no SOI pair", around(21, Concat({U16(5), no_soi})), true,
                  {{MediaCode::kJpegNoImageStart, 21, next, 5}}, {"1.MP3", "2.MP3"}});
  rows.push_back({"JPEG2 data that is empty", around(21, U16(5)), true, {Skipped(no_scan, 21, next)},
                  {"1.MP3", "2.MP3"}});
  rows.push_back({"JPEG3 AlphaDataOffset beyond the body", around(35, Concat({U16(12), U32(0xFFFFFFF0u), jpeg})),
                  true, {}, {"1.MP3", "12a35.JPG", "2.MP3"}});
  rows.push_back({"JPEG3 AlphaDataOffset 0", around(35, Concat({U16(12), U32(0), jpeg})), true,
                  {{no_scan, 35, next, 12}}, {"1.MP3", "2.MP3"}});
  rows.push_back({"JPEG3 body too short for its AlphaDataOffset", around(35, Concat({U16(12), U16(0)})), true,
                  {{ReadCode::kTagTruncated, 35, next, std::nullopt, ProblemFigures{.offset = 2, .needed = 4, .available = 2}}}, {"1.MP3", "2.MP3"}});

  // DefineBits: the tables go before the image's SOS, which must be there.
  rows.push_back({"DefineBits with no SOS", AfterAnItem(Concat({TagHeader(8, 5), Bytes{0xFF, 0xD8, 0x00, 0xFF, 0xD9},
                                                                 TagHeader(6, no_sos.size() + 2, true), U16(3), no_sos}))
                                                 .End()
                                                 .Fws(),
                  true, {{MediaCode::kJpegNoScanForTables, 6, next + 7, 3}}, {"1.MP3"}});
  rows.push_back({"JPEGTables body shorter than 4 bytes",
                  AfterAnItem(Concat({TagHeader(8, 3), Bytes{0xFF, 0xD8, 0xFF}, TagHeader(6, jpeg.size() + 2, true),
                                      U16(3), jpeg}))
                      .End()
                      .Fws(),
                  true, {}, {"1.MP3", "3a6.JPG"}});
  // A header claiming 65500 × 65500 pixels is only read, never decoded, on
  // opening; one beyond libjpeg's limit of 65500 is refused by the decoder.
  const std::size_t sof = MarkerOffset(jpeg, 0xC0);  // FF C0, length, precision, height, width
  auto claiming = [&](std::uint8_t high, std::uint8_t low) {
    Bytes picture = jpeg;
    picture[sof + 5] = picture[sof + 7] = high;
    picture[sof + 6] = picture[sof + 8] = low;
    return Concat({U16(6), picture});
  };
  rows.push_back({"JPEG whose header claims 65500 x 65500", around(21, claiming(0xFF, 0xDC)), true, {},
                  {"1.MP3", "6a21.JPG", "2.MP3"}});
  rows.push_back({"JPEG whose header claims 65535 x 65535", around(21, claiming(0xFF, 0xFF)), true,
                  {{MediaCode::kJpegRejected, 21, next, 6, ProblemFigures{.message_number = 41}}}, {"1.MP3", "2.MP3"}});
  return rows;
}

// Items that really are as big as their data makes them, drawn from a small
// memory budget: what would overdraw it is skipped, the rest stays.
std::vector<Row> MemoryBudgetRows() {
  constexpr std::uint64_t kMiB = 1 << 20;
  constexpr std::uint32_t next = kFirstTag + kSoundTag;
  std::vector<Row> rows;
  // A compressed movie of a few hundred bytes whose bitmap data (128 KB)
  // really inflates to 128 MiB of pixels, inflated straight into its BMP.
  const Bytes bitmap = Lossless(7, 5, 8192, 4096, ZlibZeros(8192u * 4096u * 4u));
  const Bytes bomb = AfterAnItem(Concat({TagHeader(20, bitmap.size(), true), bitmap})).Tag(14, Sound(2)).End().Cws();
  EXPECT_LT(bomb.size(), 2048u) << "the nested bomb should be tiny";
  // The movie's own body counts against the budget too.
  const std::uint64_t body = FileLengthOf(bomb);
  rows.push_back({"nested zlib bomb: a bitmap its data really fills", bomb, true,
                  {{LimitCode::kOutOfMemory, 20, next, 7,
                    ProblemFigures{.needed = 54 + 8192ull * 4096 * 4, .available = 64 * kMiB - body - 2048}}},
                  {"1.MP3", "2.MP3"}, 64 * kMiB});
  // The same with a millisecond to check each item: a listing refuses it
  // from the budget as a saving does, rather than run out of time checking
  // its 128 MiB of data (found by the fuzzer's list-only check).
  rows.push_back({"nested zlib bomb, a millisecond to check it", bomb, true,
                  {{LimitCode::kOutOfMemory, 20, next, 7,
                    ProblemFigures{.needed = 54 + 8192ull * 4096 * 4, .available = 64 * kMiB - body - 2048}}},
                  {"1.MP3", "2.MP3"}, 64 * kMiB, ExtractMode::kDefault, std::nullopt,
                  [](Limits& limits) { limits.item_check_ms = 1; }});

  // 3 MiB of tables spliced into every DefineBits: the pictures point into the
  // movie rather than copy the tables, so all of them fit a small budget.
  Bytes tables{0xFF, 0xD8};
  for (int i = 0; i < 48; ++i) tables = Concat({tables, Bytes{0xFF, 0xFE, 0xFF, 0xFF}, Repeat('c', 65533)});
  tables = Concat({tables, Bytes{0xFF, 0xD9}});
  const Bytes jpeg = test::EncodeTestJpeg(16, 8);
  Bytes movie = Concat({TagHeader(8, tables.size(), true), tables});
  for (const std::uint16_t id : {std::uint16_t{3}, std::uint16_t{4}, std::uint16_t{5}})
    movie = Concat({movie, TagHeader(6, jpeg.size() + 2, true), U16(id), jpeg});
  rows.push_back({"JPEG tables spliced into every DefineBits", AfterAnItem(movie).Tag(14, Sound(2)).End().Cws(), true,
                  {}, {"1.MP3", "3a6.JPG", "4a6.JPG", "5a6.JPG", "2.MP3"}, 8 * kMiB});
  return rows;
}

// `list_only`: as a run that only lists opens it (SetListOnly), which must
// list the same items with the same problems.
void Expect(const Row& row, bool list_only = false) {
  SCOPED_TRACE(row.name + (list_only ? " (listing only)" : ""));
  RecordingFrontEnd ui;
  Catalogue catalogue;
  Limits limits;
  limits.memory = row.memory_limit;
  if (row.tune) row.tune(limits);
  SwfExtractor extractor(catalogue, ui, limits, row.mode);
  extractor.SetListOnly(list_only);
  if (row.frames) extractor.SetFrames(FrameRequest{*ParseFrameList(*row.frames)});
  EXPECT_EQ(extractor.ExtractSwfFromBytes(row.file), row.ok);
  if (row.at_most_lines) {
    EXPECT_LE(ui.lines.size(), *row.at_most_lines);
    ASSERT_GE(ui.lines.size(), row.lines.size());
    EXPECT_EQ(std::vector<std::string>(ui.lines.begin(), ui.lines.begin() + static_cast<std::ptrdiff_t>(row.lines.size())),
              row.lines);
  } else {
    EXPECT_EQ(ui.lines, row.lines);
  }
  ASSERT_EQ(ui.problems.size(), row.problems.size())
      << (ui.problems.empty() ? "" : ProblemText(ui.problems[0]));
  for (std::size_t i = 0; i < row.problems.size(); ++i) {
    const Problem& got = ui.problems[i];
    const Expected& want = row.problems[i];
    SCOPED_TRACE(ProblemText(got));
    EXPECT_EQ(got.code, want.code);
    if (want.tag) {
      EXPECT_EQ(got.tag, want.tag);
    }
    if (want.offset) {
      EXPECT_EQ(got.offset, want.offset);
    }
    if (want.character) {
      EXPECT_EQ(got.character, want.character);
    }
    if (want.figures) {
      EXPECT_EQ(got.figures, *want.figures);
    }
    if (want.folded) {
      EXPECT_EQ(got.folded, want.folded);
    }
  }
  // Every listed item is whole, with the bytes that saving it writes (or, for
  // a picture made on saving, what it is made from).
  ASSERT_EQ(catalogue.ItemCount(), ui.lines.size());
  for (const Item& item : catalogue.ResourceItems())
    EXPECT_TRUE(!item.Saveable() || item.bytes.Deferred() || item.bytes.Size() > 0) << item.line;
  if (row.ok) {
    EXPECT_EQ(ui.progress.back(), 0);
  }
  for (const Made& made : row.made) {
    SCOPED_TRACE("making " + made.line);
    const Item* item = nullptr;
    for (const Item& listed : catalogue.ResourceItems())
      if (listed.line == made.line) item = &listed;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->bytes.Deferred());
    std::vector<Problem> notices;
    std::optional<Problem> thrown;
    try {
      EXPECT_FALSE(item->bytes.MakeWithoutKeeping(&notices).empty());
    } catch (const ProblemError& e) {
      thrown = e.problem();
    }
    EXPECT_EQ(thrown ? std::optional<ProblemCode>(thrown->code) : std::nullopt, made.thrown)
        << (thrown ? ProblemText(*thrown) : "");
    std::vector<ProblemCode> codes;
    for (const Problem& p : notices) codes.push_back(p.code);
    EXPECT_EQ(codes, made.notices);
    const Problem* first = thrown ? &*thrown : notices.empty() ? nullptr : &notices[0];
    if (made.figures && first) {
      EXPECT_EQ(first->figures, *made.figures);
    }
    // Every problem of making says which item it was.
    if (first) {
      EXPECT_EQ(first->character, item->origin.character);
      EXPECT_EQ(first->tag, item->origin.tag);
    }
  }
}

// The readers full mode adds. Every row: an item, the tag under test, another item.
std::vector<Row> FullModeRows() {
  constexpr auto kAll = ExtractMode::kAllMedia;
  constexpr std::uint32_t next = kFirstTag + kSoundTag;
  auto around = [](std::uint16_t code, const Bytes& body) {
    return AfterAnItem(Concat({TagHeader(code, body.size(), true), body})).Tag(14, Sound(2)).End().Fws();
  };
  const std::vector<std::string> both{"1.MP3", "2.MP3"};
  std::vector<Row> rows;

  const Bytes zws = AfterAnItem(Concat({TagHeader(77, 2000, true), test::Noise(2000)})).Tag(14, Sound(2)).End().Zws();
  rows.push_back({"ZWS cut short", Bytes(zws.begin(), zws.end() - 100), true,
                  {{ReadCode::kCompressedBodyDamaged}}, {"1.MP3"}, std::nullopt, kAll});
  Bytes corrupt = zws;
  for (std::size_t i = zws.size() - 400; i < zws.size() - 300; ++i) corrupt[i] ^= 0x5A;
  rows.push_back({"ZWS corrupt", corrupt, true, {{ReadCode::kCompressedBodyDamaged}}, {"1.MP3"}, std::nullopt, kAll});
  Bytes claims = zws;
  claims[4] = claims[5] = claims[6] = claims[7] = 0xFF;
  // Within a budget of 8 GiB the claim is only a claim: the stream yields
  // what it holds.
  rows.push_back({"ZWS claiming 4 GB", claims, true, {{ReadCode::kCompressedBodyDamaged}}, both,
                  std::uint64_t{8} << 30, kAll});

  // 16000 × 16000 RGBA on 1 KB of data: far beyond what the data can fill.
  const Bytes claim = Concat({U16(7), U8(5), U16(16000), U16(16000), Bytes(1024, 0x78)});
  rows.push_back({"alpha bitmap claiming 16000 x 16000 on 1 KB", around(36, claim), true,
                  {{MediaCode::kBitmapUnbacked, 36, next, 7}}, both, std::nullopt, kAll});
  rows.push_back({"alpha bitmap of height 0", around(36, Concat({U16(7), U8(5), U16(4), U16(0), ZlibCompress({0})})),
                  true, {{MediaCode::kBitmapEmpty, 36, next, 7}}, both, std::nullopt, kAll});

  // A sprite whose last tag ends right at its end is whole, End tag or not;
  // one that breaks off inside a tag header is not.
  const Bytes sprite_head = Concat({U16(6), U16(1), test::TagBytes(14, Sound(7))});
  const std::vector<std::string> with_sprite{"1.MP3", "7.MP3", "2.MP3"};
  rows.push_back({"sprite without End", around(39, sprite_head), true, {}, with_sprite, std::nullopt, kAll});
  rows.push_back({"sprite cut inside a tag header", around(39, Concat({sprite_head, U8(0x40)})), true,
                  {{ReadCode::kSpriteBrokenOff, 39, next + 6 + sprite_head.size()}}, with_sprite, std::nullopt,
                  kAll});

  const Bytes jpeg = test::EncodeTestJpeg(16, 8);
  auto jpeg3 = [&](const Bytes& alpha) { return Concat({U16(6), U32(static_cast<std::uint32_t>(jpeg.size())), jpeg, alpha}); };
  // Pictures with alpha are made when saved; listing one lists it.
  rows.push_back({"alpha plane short", around(35, jpeg3(ZlibCompress(Bytes(50, 1)))), true, {},
                  {"1.MP3", "6a35.JPG", "6a35.alpha.PNG", "2.MP3"}, std::nullopt, kAll});
  rows.push_back({"alpha plane long", around(35, jpeg3(ZlibCompress(Bytes(1 << 20, 1)))), true, {},
                  {"1.MP3", "6a35.JPG", "6a35.alpha.PNG", "2.MP3"}, std::nullopt, kAll});

  // A binary movie that claims to be 4 GB, and one nested a thousand deep.
  const Bytes liar = SwfBuilder().FileLength(0xFFFFFFFFu).Tag(14, Sound(9)).End().Cws();
  rows.push_back({"embedded movie claiming 4 GB", around(87, Concat({U16(8), U32(0), liar})), true, {},
                  {"1.MP3", "8.SWF", "8/9.MP3", "2.MP3"}, std::nullopt, kAll});
  Bytes deep = SwfBuilder().End().Fws();
  for (int i = 0; i < 1000; ++i) deep = SwfBuilder().Tag(87, Concat({U16(4), U32(0), deep})).End().Cws();
  std::vector<std::string> deep_lines{"1.MP3"};
  std::string path;
  for (int i = 0; i <= Limits{}.embedded_movie_depth; ++i) {  // the outer one and eight inside it
    deep_lines.push_back(path + "4.SWF");
    path += "4/";
  }
  deep_lines.push_back("2.MP3");
  rows.push_back({"binary movies nested a thousand deep",
                  AfterAnItem(test::TagBytes(87, Concat({U16(4), U32(0), deep}), true)).Tag(14, Sound(2)).End().Fws(),
                  true, {{LimitCode::kNestedTooDeep}}, deep_lines, std::nullopt, kAll});
  return rows;
}

// Vector items: listed from their tags' heads, drawn when made. What drawing
// finds wrong with a shape is a notice of the item it made; what it cannot
// draw is the item's problem, and the others are kept.
std::vector<Row> VectorRows() {
  constexpr auto kAll = ExtractMode::kAllMedia;
  constexpr std::uint32_t next = kFirstTag + kSoundTag;
  const auto around = [](const std::vector<std::pair<std::uint16_t, Bytes>>& tags) {
    SwfBuilder movie = AfterAnItem({});
    for (const auto& [code, body] : tags) movie.LongTag(code, body);
    return movie.Tag(14, Sound(2)).End().Fws();
  };
  // A 10 × 10 pixel square in fill `fill` of `fills` (of `bits` bits).
  const auto square = [](std::uint16_t id, const Bytes& fills, unsigned bits, std::uint32_t fill) {
    return test::ShapeBody(id, 0, 200, 0, 200, fills, bits, [&](test::ShapeRecordWriter& r) {
      r.StyleChange({.move_to = std::pair{0, 0}, .fill0 = 0, .fill1 = fill})
          .Line(200, 0)
          .Line(0, 200)
          .Line(-200, 0)
          .Line(0, -200);
    });
  };
  const auto gradient = [](unsigned records) {
    test::BitWriter w;
    w.U8(0x10);
    test::WriteMatrix(w, {});
    w.U8(static_cast<std::uint8_t>(records));
    for (unsigned i = 0; i < records; ++i) {
      const auto v = static_cast<std::uint8_t>(i * 17);
      w.U8(v).Rgb(0, v, 0);
    }
    return Concat({U8(1), w.Take()});
  };
  const auto bitmap = [](std::uint16_t id) {
    test::BitWriter w;
    w.U8(0x41).U16(id);
    test::WriteMatrix(w, {});
    return Concat({U8(1), w.Take()});
  };
  const std::vector<std::string> shape{"1.MP3", "3.SVG", "3.shape.PNG", "2.MP3"};
  std::vector<Row> rows;

  const Bytes open_outline =
      test::ShapeBody(3, 0, 200, 0, 200, test::SolidFills({{9, 9, 9}}), 1, [](test::ShapeRecordWriter& r) {
        r.StyleChange({.move_to = std::pair{0, 0}, .fill1 = 1}).Line(200, 0).Line(0, 200);
      });
  rows.push_back({"shape whose outline does not close", around({{2, open_outline}}), true, {}, shape, std::nullopt,
                  kAll, std::nullopt, nullptr,
                  {{"3.SVG", std::nullopt, {MediaCode::kShapeNotClosed}, ProblemFigures{.count = 1}},
                   {"3.shape.PNG"}}});
  rows.push_back({"fill index past the table", around({{2, square(3, test::SolidFills({{1, 2, 3}}), 2, 3)}}), true, {},
                  shape, std::nullopt, kAll, std::nullopt, nullptr,
                  {{"3.SVG", std::nullopt, {MediaCode::kStyleIndexPastTable}, ProblemFigures{.count = 4}},
                   {"3.shape.PNG"}}});
  rows.push_back({"gradient of no records", around({{2, square(3, gradient(0), 1, 1)}}), true, {}, shape,
                  std::nullopt, kAll, std::nullopt, nullptr,
                  {{"3.SVG", std::nullopt, {MediaCode::kGradientRecords}, ProblemFigures{.count = 0}},
                   {"3.shape.PNG"}}});
  rows.push_back({"gradient of 15 records, the most its count holds", around({{2, square(3, gradient(15), 1, 1)}}),
                  true, {}, shape, std::nullopt, kAll, std::nullopt, nullptr, {{"3.SVG"}, {"3.shape.PNG"}}});
  rows.push_back({"bitmap fill of a missing character", around({{2, square(3, bitmap(40), 1, 1)}}), true, {}, shape,
                  std::nullopt, kAll, std::nullopt, nullptr,
                  {{"3.SVG", std::nullopt, {MediaCode::kBitmapFillMissing}, ProblemFigures{.named = 40}},
                   {"3.shape.PNG"}}});
  rows.push_back({"bitmap fill of a shape",
                  around({{2, test::RectangleShape(40, 20, 20, {})}, {2, square(3, bitmap(40), 1, 1)}}), true, {},
                  {"1.MP3", "40.SVG", "40.shape.PNG", "3.SVG", "3.shape.PNG", "2.MP3"}, std::nullopt, kAll,
                  std::nullopt, nullptr,
                  {{"3.SVG", std::nullopt, {MediaCode::kBitmapFillNotBitmap}, ProblemFigures{.named = 40}}}});

  // The offset table points past the glyphs: listed by its head, lost when
  // it is made.
  Bytes font = test::Font2Body(5, "Bad", 2);
  font[2 + 2 + 1 + 3 + 2 + 2] = 0xF0;  // the second glyph's offset, low byte
  font[2 + 2 + 1 + 3 + 2 + 3] = 0x13;
  rows.push_back({"font whose offset table points outside it", around({{48, font}}), true, {},
                  {"1.MP3", "5.TTF", "5.glyphs.SVG", "2.MP3"}, std::nullopt, kAll, std::nullopt, nullptr,
                  {{"5.TTF", ReadCode::kTagTruncated}, {"5.glyphs.SVG", ReadCode::kTagTruncated}}});

  // Bounds of 65535 pixels a side: the SVG holds no pixels and is kept.
  // (What its bounds claim, over a small square: edges move at most 65535 twips.)
  const auto claiming = [&](std::int32_t side) {
    return test::ShapeBody(3, 0, side, 0, side, test::SolidFills({{1, 1, 1}}), 1, [&](test::ShapeRecordWriter& r) {
      r.StyleChange({.move_to = std::pair{0, 0}, .fill1 = 1}).Line(200, 0).Line(0, 200).Line(-200, 0).Line(0, -200);
    });
  };
  const Bytes huge = claiming(65535 * 20);
  rows.push_back({"shape of 65535 x 65535 pixels", around({{2, huge}}), true,
                  {{MediaCode::kPaintedTooLarge, 2, next, 3,
                    ProblemFigures{.width = 65535, .height = 65535, .most = Limits{}.painted_pixels}}},
                  {"1.MP3", "3.SVG", "2.MP3"}, std::nullopt, kAll, std::nullopt, nullptr, {{"3.SVG"}}});
  // 4000 × 4000 pixels are 61 MiB while painted: beyond a 32 MiB budget.
  rows.push_back({"picture beyond the memory budget", around({{2, claiming(80000)}}), true,
                  {{LimitCode::kOutOfMemory, 2, next, 3}}, {"1.MP3", "3.SVG", "2.MP3"}, 32 << 20, kAll});

  // Ten million edges in 12.5 MB: listed, and refused when drawn.
  test::BitWriter w;
  w.U16(3);
  test::WriteRect(w, 0, 20, 0, 20);
  w.Raw(test::SolidFills({{5, 5, 5}})).U8(0).Ub(1, 4).Ub(0, 4);
  test::ShapeRecordWriter records(w, 1, 0);
  records.StyleChange({.move_to = std::pair{0, 0}, .fill1 = 1});
  for (int i = 0; i < 5'000'000; ++i) records.Line(1, 0).Line(-1, 0);
  records.End();
  rows.push_back({"shape of ten million edges", around({{2, w.Take()}}), true, {}, shape, std::nullopt, kAll,
                  std::nullopt, nullptr,
                  {{"3.SVG", MediaCode::kShapeTooComplex, {},
                    ProblemFigures{.most = Limits{}.shape_edges, .count = 10'000'000}},
                   {"3.shape.PNG", MediaCode::kShapeTooComplex}}});

  // A text in a font the movie lacks: its characters are U+FFFD, told as it
  // is listed; drawn without them.
  const Bytes text = test::TextBody(6, 1, {0, 200, 0, 200}, {},
                                    {{.font = 9, .height = 200, .colour = Colour{0, 0, 0, 255}, .x = 0, .y = 0,
                                      .glyphs = {{0, 100}, {1, 100}}}});
  rows.push_back({"text naming a missing font", around({{11, text}}), true,
                  {{MediaCode::kTextFontMissing, 11, next, 6, ProblemFigures{.named = 9}},
                   {MediaCode::kGlyphsWithoutCode, 11, next, 6, ProblemFigures{.count = 2}}},
                  {"1.MP3", "6.TXT", "6.text.SVG", "2.MP3"}, std::nullopt, kAll, std::nullopt, nullptr,
                  {{"6.text.SVG"}}});
  // Glyph 7 of a font of two.
  const Bytes past = test::TextBody(6, 2, {0, 200, 0, 200}, {},
                                    {{.font = 5, .height = 200, .colour = Colour{0, 0, 0, 255}, .glyphs = {{7, 100}}}});
  rows.push_back({"text naming a glyph past its font's", around({{48, test::Font2Body(5, "F", 2)}, {33, past}}), true,
                  {{MediaCode::kGlyphsWithoutCode, 33, std::nullopt, 6, ProblemFigures{.count = 1}}},
                  {"1.MP3", "5.TTF", "5.glyphs.SVG", "6.TXT", "6.text.SVG", "2.MP3"}, std::nullopt, kAll,
                  std::nullopt, nullptr,
                  {{"6.text.SVG", std::nullopt, {MediaCode::kTextGlyphMissing}, ProblemFigures{.kind = 7, .named = 5}}}});
  // A button that shows itself, and one that shows a character the movie lacks.
  rows.push_back({"button showing itself",
                  around({{34, test::Button2Body(11, {{.character = 11, .depth = 1, .up = true}})}}), true, {},
                  {"1.MP3", "11.up.SVG", "11.up.PNG", "2.MP3"}, std::nullopt, kAll, std::nullopt, nullptr,
                  {{"11.up.SVG", std::nullopt, {MediaCode::kButtonsNestedTooDeep}, ProblemFigures{.named = 11}},
                   {"11.up.PNG"}}});
  rows.push_back({"button showing a missing character",
                  around({{34, test::Button2Body(11, {{.character = 40, .depth = 1, .over = true}})}}), true, {},
                  {"1.MP3", "11.over.SVG", "11.over.PNG", "2.MP3"}, std::nullopt, kAll, std::nullopt, nullptr,
                  {{"11.over.SVG", std::nullopt, {MediaCode::kButtonCharacterMissing}, ProblemFigures{.named = 40}}}});
  // Cut inside their records: nothing is listed of them.
  const Bytes button = test::Button2Body(11, {{.character = 3, .depth = 1, .up = true}});
  rows.push_back({"button cut inside its records", around({{34, Bytes(button.begin(), button.begin() + 7)}}), true,
                  {{ReadCode::kTagTruncated, 34, next, 11}}, {"1.MP3", "2.MP3"}, std::nullopt, kAll});
  const Bytes field = test::EditTextBody({.id = 7, .bounds = {0, 200, 0, 200}, .variable = "v", .text = "cut"});
  rows.push_back({"edit text cut inside its text", around({{37, Bytes(field.begin(), field.end() - 2)}}), true,
                  {{ReadCode::kTagTruncated, 37, next, 7}}, {"1.MP3", "2.MP3"}, std::nullopt, kAll});

  // The main timeline's frames (--frames), between two sounds on a stage of
  // `side` pixels a side.
  const auto timeline = [](std::int32_t side, const Bytes& tags) {
    return AfterAnItem({}).Stage(20, 0, side * 20, 0, side * 20).Raw(tags).Tag(14, Sound(2)).End().Fws();
  };
  const std::uint16_t show = 1;
  const std::vector<std::string> both{"1.MP3", "2.MP3"};
  constexpr std::uint64_t kMiB = 1 << 20;
  Bytes many_frames;
  for (int i = 0; i < 16000; ++i) test::Append(many_frames, test::ShowFrameTag());
  const Bytes huge_stage = timeline(8192, many_frames);
  rows.push_back({"8192 × 8192 stage, its 16,000 frames asked for whole", huge_stage, true,
                  {{MediaCode::kFramesTooLarge, show, std::nullopt, std::nullopt,
                    ProblemFigures{.width = 8192, .height = 8192, .most = Limits{}.frames_pixels, .count = 16000}}},
                  both, std::nullopt, kAll, std::nullopt, nullptr, {}, "all"});
  rows.push_back({"8192 × 8192 stage, a part of its 16,000 frames", huge_stage, true, {},
                  {"1.MP3", "2.MP3", "frames/2.PNG", "frames/16000.PNG"}, 2048 * kMiB, kAll, std::nullopt, nullptr,
                  {}, "2,last"});
  rows.push_back({"a frame that could never be made within the budget", timeline(4096, test::ShowFrameTag()), true,
                  {{LimitCode::kOutOfMemory, show}}, both, 64 * kMiB, kAll, std::nullopt, nullptr, {}, "1"});
  rows.push_back({"a stage of more pixels than a picture holds", timeline(10000, test::ShowFrameTag()), true,
                  {{MediaCode::kPaintedTooLarge, show, std::nullopt, std::nullopt,
                    ProblemFigures{.width = 10000, .height = 10000, .most = Limits{}.painted_pixels}}},
                  both, std::nullopt, kAll, std::nullopt, nullptr, {}, "1"});
  // What playing holds is booked before it plays: a sprite of 50,000
  // frames within 2 MiB.
  Bytes long_sprite;
  for (int i = 0; i < 50000; ++i) test::Append(long_sprite, test::ShowFrameTag());
  rows.push_back({"a sprite too long to play within the budget",
                  timeline(10, Concat({test::SpriteTag(3, 50000, long_sprite), test::PlaceTag({.depth = 1, .id = 3}),
                                       test::ShowFrameTag()})),
                  true, {{LimitCode::kOutOfMemory, show}}, both, 2 * kMiB, kAll, std::nullopt, nullptr, {}, "1"});
  // 1,000 sprites each placing the next: followed as deep as the limit.
  Bytes nesting;
  for (std::uint16_t id = 1000; id >= 3; --id)
    test::Append(nesting, test::SpriteTag(id, 1, Concat({test::PlaceTag({.depth = 1, .id = static_cast<std::uint16_t>(
                                                                                    id + 1)}),
                                                          test::ShowFrameTag()})));
  test::Append(nesting, Concat({test::PlaceTag({.depth = 1, .id = 3}), test::ShowFrameTag()}));
  rows.push_back({"1,000 sprites nested in each other", timeline(10, nesting), true,
                  {{LimitCode::kNestedTooDeep, 39, std::nullopt, std::uint16_t{3 + Limits{}.sprite_nesting},
                    ProblemFigures{.depth = static_cast<std::uint64_t>(Limits{}.sprite_nesting)}}},
                  {"1.MP3", "2.MP3", "frames/1.PNG"}, std::nullopt, kAll, std::nullopt, nullptr,
                  {{"frames/1.PNG"}}, "1"});
  // A placement of a character the movie lacks, at the deepest depth; a mask
  // whose clip depth lies below it. The frame is made, telling the first.
  const Bytes odd = Concat({test::PlaceTag({.depth = 65535, .id = 77}),
                            test::PlaceTag({.depth = 9, .id = 77, .clip_depth = 4}), test::ShowFrameTag()});
  rows.push_back({"a missing character at depth 65535, a mask below itself", timeline(10, odd), true,
                  {{MediaCode::kMaskBelowItself, 26, std::nullopt, std::nullopt, ProblemFigures{.most = 4, .depth = 9}}},
                  {"1.MP3", "2.MP3", "frames/1.PNG"}, std::nullopt, kAll, std::nullopt, nullptr,
                  {{"frames/1.PNG", std::nullopt, {MediaCode::kFrameCharacterMissing},
                    ProblemFigures{.frame = 1, .named = 77}}},
                  "1"});
  return rows;
}

// The fan-out's lines, depth-first, until `count` embedded movies are listed.
void FanOutLines(std::vector<std::string>& lines, const std::string& prefix, int levels, int per_movie,
                 std::size_t& count) {
  for (int id = 1; id <= per_movie && count > 0; ++id) {
    lines.push_back(prefix + std::to_string(id) + ".SWF");
    --count;
    if (levels > 1) FanOutLines(lines, prefix + std::to_string(id) + "/", levels - 1, per_movie, count);
  }
}

// Limits of the whole movie: its body, its embedded movies, its items. Past
// any of them the movie stops where it is with the limit's problem, keeping
// what it found.
std::vector<Row> MovieBoundsRows() {
  constexpr auto kAll = ExtractMode::kAllMedia;
  constexpr std::uint64_t kMiB = 1 << 20;
  std::vector<Row> rows;
  const Limits defaults;

  // Eight movies in each of eight levels (9.SWF and seven levels inside it):
  // 19 million walks within the depth limit. The walk stops at the 10,000th
  // embedded movie; the item of the one it did not open stays listed.
  const Bytes fan_out = test::FanOutMovie(7, 8);
  EXPECT_LT(fan_out.size(), 2048u) << "the fan-out should be tiny";
  const Bytes fan_movie = AfterAnItem(test::TagBytes(87, Concat({U16(9), U32(0), fan_out}), true)).Tag(14, Sound(2)).End().Fws();
  std::vector<std::string> fan_lines{"1.MP3", "9.SWF"};
  std::size_t count = defaults.embedded_movies;
  FanOutLines(fan_lines, "9/", 7, 8, count);
  rows.push_back({"embedded movies fanning out 8 × 8 levels deep", fan_movie, true,
                  {{LimitCode::kTooManyEmbeddedMovies, std::nullopt, std::nullopt, std::nullopt,
                    ProblemFigures{.most = defaults.embedded_movies}}},
                  fan_lines, std::nullopt, kAll});
  // Under a small budget the items' bookkeeping runs out first.
  rows.push_back({"the fan-out within 4 MiB", fan_movie, true,
                  {{LimitCode::kMemoryBudgetSpent, std::nullopt, std::nullopt, std::nullopt,
                    ProblemFigures{.needed = defaults.item_bookkeeping, .most = 4 * kMiB}}},
                  {"1.MP3", "9.SWF", "9/1.SWF", "9/1/1.SWF"}, 4 * kMiB, kAll, 4 * kMiB / defaults.item_bookkeeping});
  // A thousand sounds past a limit of 600 items: the first 600 stay.
  SwfBuilder many;
  std::vector<std::string> first_lines;
  for (std::uint16_t id = 1; id <= 1000; ++id) {
    many.Tag(14, Sound(id));
    if (id <= 600) first_lines.push_back(std::to_string(id) + ".MP3");
  }
  rows.push_back({"a thousand items past a limit of 600", many.End().Cws(), true,
                  {{LimitCode::kTooManyItems, std::nullopt, std::nullopt, std::nullopt, ProblemFigures{.most = 600}}},
                  first_lines, std::nullopt, ExtractMode::kDefault, std::nullopt,
                  [](Limits& l) { l.items_per_movie = 600; }});

  // A compressed body that could not fit the budget is refused before it is
  // inflated, naming what it could take: 128 MiB of zeros in 125 KB of zlib.
  const Bytes bomb = test::ZeroBodyCws(128 * kMiB);
  rows.push_back({"compressed movie inflating to 128 MiB within 64 MiB", bomb, false,
                  {{LimitCode::kMovieTooLarge, std::nullopt, std::nullopt, std::nullopt,
                    ProblemFigures{.needed = 128 * kMiB + 8, .most = 64 * kMiB}}},
                  {}, 64 * kMiB});
  // Its claim is bounded by what the zlib data can inflate to: a tiny movie
  // claiming 4 GB is opened, and yields what it holds.
  rows.push_back({"small compressed movie claiming 4 GB within 64 MiB",
                  AfterAnItem({}).Tag(14, Sound(2)).End().FileLength(0xFFFFFFF0u).Cws(), true, {}, {"1.MP3", "2.MP3"},
                  64 * kMiB});
  // A plain movie is its body: one beyond the budget is not walked either.
  Bytes plain = SwfBuilder().Tag(14, Sound(1)).LongTag(2, Bytes(9 * kMiB, 0)).End().Fws();
  rows.push_back({"plain movie of 9 MiB within 8 MiB", plain, false,
                  {{LimitCode::kMovieTooLarge, std::nullopt, std::nullopt, std::nullopt,
                    ProblemFigures{.needed = plain.size(), .most = 8 * kMiB}}},
                  {}, 8 * kMiB});
  // LZMA has no such bound: the FileLength is what its body may take.
  rows.push_back({"ZWS claiming 4 GB within 64 MiB",
                  AfterAnItem({}).Tag(14, Sound(2)).End().FileLength(0xFFFFFFF0u).Zws(), false,
                  {{LimitCode::kMovieTooLarge, std::nullopt, std::nullopt, std::nullopt,
                    ProblemFigures{.needed = 0xFFFFFFF0u, .most = 64 * kMiB}}},
                  {}, 64 * kMiB, kAll});
  // An embedded body that could not fit what is left is skipped, as an item
  // that does not fit is; the movie goes on.
  const Bytes embedded_bomb = test::ZeroBodyCws(16 * kMiB);
  rows.push_back({"embedded movie inflating to 16 MiB within 8 MiB",
                  AfterAnItem(test::TagBytes(87, Concat({U16(5), U32(0), embedded_bomb}), true)).Tag(14, Sound(2)).End().Fws(),
                  true, {{LimitCode::kOutOfMemory, 87, kFirstTag + kSoundTag, 5}}, {"1.MP3", "5.SWF", "2.MP3"},
                  8 * kMiB, kAll});
  // A sound decoded when it is made: 2 MiB of 2-bit ADPCM is 8 M samples
  // (whatever it claims), 16 MiB of 16-bit PCM, held three times over while
  // its WAV is made: far beyond 8 MiB. Refused as it is listed, the rest kept.
  const Bytes adpcm = Concat({U16(9), U8(0x1E), U32(1u << 28), Bytes(2 * kMiB, 0)});
  rows.push_back({"ADPCM sound decoding to 16 MiB within 8 MiB",
                  AfterAnItem(test::TagBytes(14, adpcm, true)).Tag(14, Sound(2)).End().Cws(), true,
                  {{MediaCode::kSoundShort, 14, kFirstTag + kSoundTag, 9},
                   {LimitCode::kOutOfMemory, 14, kFirstTag + kSoundTag, 9}},
                  {"1.MP3", "2.MP3"}, 8 * kMiB, kAll});
  return rows;
}

// `count` DefineSound tags of one byte each: each one a problem, none an item.
Bytes OneByteSounds(std::size_t count) {
  Bytes tags;
  tags.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) tags.insert(tags.end(), {0x81, 0x03, 0x00});  // code 14, length 1
  return tags;
}

// `kept` problems of `code`, as the walk keeps the first of a code.
std::vector<Expected> Kept(ProblemCode code, std::size_t kept) { return std::vector<Expected>(kept, {code}); }

Expected Folded(ProblemCode code, std::uint64_t count) {
  return {LimitCode::kProblemsFolded, std::nullopt, std::nullopt, std::nullopt,
          ProblemFigures{.most = Limits{}.problems_per_code, .count = count}, code};
}

// Problems are bounded as items are: the first of each code are kept with
// their places and the rest counted, past a cap the movie stops, and each
// one kept costs its bookkeeping.
std::vector<Row> ProblemBoundsRows() {
  constexpr std::uint64_t kMiB = 1 << 20;
  const Limits defaults;
  const std::size_t per_code = defaults.problems_per_code;
  std::vector<Row> rows;

  // Under the cap the walk goes on: the item after the problems is found.
  std::vector<Expected> folded = Kept(ReadCode::kSoundTooShort, per_code);
  folded.push_back(Folded(ReadCode::kSoundTooShort, 5000 - per_code));
  rows.push_back({"5000 one-byte sounds", AfterAnItem(OneByteSounds(5000)).Tag(14, Sound(2)).End().Fws(), true, folded,
                  {"1.MP3", "2.MP3"}});

  // Past it the movie stops there, keeping what it found; what was counted
  // is still told.
  const std::size_t past = defaults.problems_per_movie + 20'000;
  std::vector<Expected> stopped = Kept(ReadCode::kSoundTooShort, per_code);
  stopped.push_back({LimitCode::kTooManyProblems, std::nullopt, std::nullopt, std::nullopt,
                     ProblemFigures{.most = defaults.problems_per_movie}});
  stopped.push_back(Folded(ReadCode::kSoundTooShort, defaults.problems_per_movie - per_code));
  rows.push_back({"120,000 one-byte sounds", AfterAnItem(OneByteSounds(past)).Tag(14, Sound(2)).End().Cws(), true,
                  stopped, {"1.MP3"}});
  // Full mode: empty blocks of a sound stream, each too short for its record.
  Bytes blocks = test::TagBytes(45, Concat({U8(0x2E), U8(0x2E), U16(576), U16(0)}));  // an MP3 stream's head
  for (std::size_t i = 0; i < past; ++i) blocks.insert(blocks.end(), {0xC0, 0x04});  // code 19, length 0
  std::vector<Expected> stream_stopped = Kept(ReadCode::kTagTruncated, per_code);
  stream_stopped.push_back(stopped[per_code]);
  stream_stopped.push_back(Folded(ReadCode::kTagTruncated, defaults.problems_per_movie - per_code));
  rows.push_back({"120,000 empty stream blocks in full mode", AfterAnItem(blocks).End().Cws(), true, stream_stopped,
                  {"1.MP3"}, std::nullopt, ExtractMode::kAllMedia});

  // Each problem kept costs its bookkeeping, as an item does: within 1 MiB
  // the movie stops once they have taken what its body and its item left.
  const Bytes small = AfterAnItem(OneByteSounds(2000)).Tag(14, Sound(2)).End().Fws();
  const std::size_t fit = (kMiB - small.size() - defaults.item_bookkeeping) / defaults.problem_bookkeeping;
  std::vector<Expected> spent = Kept(ReadCode::kSoundTooShort, fit);
  spent.push_back({LimitCode::kMemoryBudgetSpent, std::nullopt, std::nullopt, std::nullopt,
                   ProblemFigures{.needed = defaults.problem_bookkeeping, .most = kMiB}});
  rows.push_back({"2000 one-byte sounds within 1 MiB", small, true, spent, {"1.MP3"}, kMiB});
  return rows;
}

TEST(Hostile, MovieBounds) {
  for (const Row& row : MovieBoundsRows()) Expect(row);
}
TEST(Hostile, ProblemBounds) {
  for (const Row& row : ProblemBoundsRows()) Expect(row);
}

TEST(Hostile, Loader) {
  for (const Row& row : LoaderRows()) Expect(row);
}
TEST(Hostile, Walk) {
  for (const Row& row : WalkRows()) Expect(row);
}
TEST(Hostile, Bitmaps) {
  for (const Row& row : BitmapRows()) Expect(row);
}
TEST(Hostile, BitmapsListedOnly) {
  for (const Row& row : BitmapRows()) Expect(row, /*list_only=*/true);
  for (const Row& row : MemoryBudgetRows()) Expect(row, /*list_only=*/true);
}
TEST(Hostile, Jpeg) {
  for (const Row& row : JpegRows()) Expect(row);
}
TEST(Hostile, MemoryBudget) {
  for (const Row& row : MemoryBudgetRows()) Expect(row);
}
TEST(Hostile, FullMode) {
  for (const Row& row : FullModeRows()) Expect(row);
}
TEST(Hostile, VectorItems) {
  for (const Row& row : VectorRows()) Expect(row);
}
TEST(Hostile, Zlib) {
  for (const Row& row : ZlibRows()) Expect(row);
}

}  // namespace
}  // namespace quarrimo
