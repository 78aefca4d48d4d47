// SPDX-License-Identifier: GPL-3.0-or-later
// The tag walk: header forms, where the walk goes on, the progress bar, and
// movies that break off.

#include <gtest/gtest.h>

#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/messages.h"
#include "extract/tag_walker.h"
#include "recording_front_end.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::RecordingFrontEnd;
using test::Repeat;
using test::SwfBuilder;
using test::U16;
using test::U32;

// Builds small SWF movies in memory and checks how the extractor steps through their tags. Walk
// feeds one movie to a SwfExtractor that reports to a RecordingFrontEnd, and returns a Walked
// holding the result and that front end, so a test judges a walk by its messages, problems and
// progress values. Header decoding, the progress formula and the dispatch table are also tested
// directly. A damaged movie still gives ok, so damaged() is what tells it from a whole one.
struct Walked {
  bool ok = false;
  RecordingFrontEnd ui;
  bool damaged() const {
    for (const Problem& p : ui.problems)
      if (p.code == ReadCode::kMovieBrokenOff || p.code == ReadCode::kTagPastEnd ||
          p.code == ReadCode::kCompressedBodyDamaged)
        return true;
    return false;
  }
};

// The catalogue lives only for this call, so tests see what the front end recorded and not the
// items found. The maximum is set before the extractor gets the front end.
Walked Walk(const Bytes& file, int maximum = 100) {
  Walked w;
  w.ui.maximum = maximum;
  Catalogue catalogue;
  SwfExtractor extractor(catalogue, w.ui);
  w.ok = extractor.ExtractSwfFromBytes(file);
  return w;
}

// 0xFF 0xFF read as a tag header is code 1023 in the long form with a length
// of 0xFFFFFFFF: a walk that lands there reports damage. So a movie that walks
// cleanly to its End tag proves every "next header" landed where it should.
const Bytes kTrap = Repeat(0xFF, 10);

TEST(TagHeader, DecodesShortAndLongForms) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint16_t code;
    std::uint64_t body;
    std::uint64_t length;
  };
  // The low six bits hold the length and the rest the code: 0x02 0x09 is 0x0902 = 36 × 64 + 2. A
  // low part of 63 marks the long form, where four length bytes follow and the body starts at 6
  // instead of 2.
  const Case cases[] = {
      {"short form", {0x02, 0x09}, 36, 2, 2},
      {"long form", Concat({{0xBF, 0x00}, U32(10)}), 2, 6, 10},
      {"long form below 63", Concat({U16(21 << 6 | 63), U32(5)}), 21, 6, 5},
      {"End in long form", Concat({{0x3F, 0x00}, U32(10)}), 0, 6, 10},
      {"End in long form without its length", {0x3F, 0x00}, 0, 2, 63},
      {"largest code", U16(1023 << 6 | 4), 1023, 2, 4},
  };
  for (const Case& c : cases) {
    const auto h = DecodeTagHeader(c.bytes, 0);
    ASSERT_TRUE(h.has_value()) << c.name;
    EXPECT_EQ(h->code, c.code) << c.name;
    EXPECT_EQ(h->body, c.body) << c.name;
    // An End tag's length is not compared, since the walk stops there whatever it says. That is
    // also why End decodes without its four length bytes, while code 2 with only three of them
    // does not.
    if (c.code != 0) {
      EXPECT_EQ(h->length, c.length) << c.name;
    }
  }
  EXPECT_FALSE(DecodeTagHeader(Bytes{0x02}, 0).has_value());
  EXPECT_FALSE(DecodeTagHeader(Bytes{0xBF, 0x00, 1, 0, 0}, 0).has_value());
  // The offset lies beyond the two bytes, so an unsigned "size minus offset" would wrap to a huge
  // remainder instead of refusing.
  EXPECT_FALSE(DecodeTagHeader(Bytes{0x02, 0x09}, 3).has_value());
}

TEST(TagWalk, GoesOnAfterEachBody) {
  struct Case {
    const char* name;
    SwfBuilder movie;
  };
  // The 0xFF bodies act as traps for a walk that steps too short. 62 is the longest body a short
  // header can state. Codes 18 and 19 have handlers and the sprite's 39 has none, so the sprite's
  // own length must carry the walk past them.
  const Case cases[] = {
      {"End first", SwfBuilder().End()},
      {"code 2 in long form: next header at P + 16", SwfBuilder().LongTag(2, Repeat(0xFF, 10)).End()},
      {"code 36 short form: next header at P + 4", SwfBuilder().Raw({0x02, 0x09, 0xFF, 0xFF}).End()},
      {"sprite holding sound tags is passed over whole",
       SwfBuilder()
           .Tag(39, Concat({U16(1), U16(1), test::TagHeader(18, 4), Bytes{0, 0x22, 0, 0}, test::TagHeader(19, 8),
                            Repeat(0xFF, 8), U16(0)}))
           .End()},
      {"passed-over tag of every length form", SwfBuilder().Tag(9, Bytes(62, 0xFF)).LongTag(9, kTrap).End()},
  };
  for (const Case& c : cases) {
    for (const Bytes& file : {c.movie.Fws(), c.movie.Cws()}) {
      Walked w = Walk(file);
      EXPECT_TRUE(w.ok) << c.name;
      EXPECT_TRUE(w.ui.messages.empty()) << c.name;
    }
  }
}

// The length of 10 covers the trap exactly. Reading on right after the header would hit the trap,
// and skipping the stated body would reach the end of the file with no End tag, so either mistake
// reports damage.
TEST(TagWalk, EndInLongFormStopsWhateverItsLengthSays) {
  Walked w = Walk(SwfBuilder().Raw(Concat({{0x3F, 0x00}, U32(10)})).Raw(kTrap).Fws());
  EXPECT_TRUE(w.ok);
  EXPECT_TRUE(w.ui.messages.empty());
}

TEST(TagWalk, BytesAfterTheEndTagAreNotRead) {
  Walked w = Walk(SwfBuilder().End().Raw(kTrap).Raw(Bytes(100000, 0xFF)).Fws());
  EXPECT_TRUE(w.ok);
  EXPECT_TRUE(w.ui.messages.empty());
}

TEST(Progress, PositionFormula) {
  struct Case {
    std::uint64_t pos;
    int maximum;
    std::uint32_t size;
    int expected;
  };
  // The expected value is the whole part of pos × maximum / size, plus 1, capped at maximum. 21 ×
  // 100 / 1000 gives 2, so 3; 30000000 of 40000000 gives exactly 75, so 76, which rounding up
  // would miss.
  const Case cases[] = {
      {21, 100, 1000, 3},         {998, 100, 1000, 100},    {13, 100, 1000, 2},
      {0, 100, 1000, 1},          {5000, 100, 1000, 100},   // beyond the size: a full bar
      {30000000, 100, 40000000, 76},                        // P × maximum past 32 bits
      {4000000000u, 100, 0xFFFFFFFFu, 94},
      {21, 100, 0, 100},          // FileLength 0: scaled by the buffer (fallback 21)
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressPosition(c.pos, c.maximum, c.size, 21), c.expected) << c.pos << "/" << c.size;
}

TEST(Progress, SetOncePerTagAndBackToZero) {
  // FileLength 1000 with tags at 21 and 998: the bar shows 3, then 100, then 0.
  // First tag at 21, a 6-byte long header and 971 bytes of body: End at 998.
  Walked w = Walk(SwfBuilder().FileLength(1000).LongTag(9, Bytes(971, 0)).End().Fws());
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.ui.progress, (std::vector<int>{3, 100, 0}));
}

TEST(Progress, EndFirstSetsTheBarOnceThenZero) {
  Walked w = Walk(SwfBuilder().FileLength(1000).End().Fws());
  // The scale is the declared 1000, not the 23 bytes present, which would give 92. The End tag
  // sets the bar too, and the closing 0 comes after it.
  EXPECT_EQ(w.ui.progress, (std::vector<int>{3, 0}));
}

TEST(DamagedMovie, WalkStopsAtTheDamageAndSaysSoOnce) {
  Bytes noise(4000);
  std::uint32_t seed = 12345;
  // A fixed seed gives the same noise on each run, and noise barely compresses, so the stream
  // stays long enough for a cut or a flipped byte to fall well inside it.
  for (auto& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  const Bytes body = SwfBuilder().LongTag(9, noise).End().Body();
  const Bytes compressed = test::ZlibCompress(body);
  Bytes corrupt = compressed;
  // Two thirds of the way in lies past the zlib header and before the checksum at the end, so the
  // damage hits the compressed data itself.
  corrupt[compressed.size() * 2 / 3] ^= 0x55;
  struct Case {
    const char* name;
    Bytes file;
  };
  // In the wrapping case the body starts at 27, and 27 + 0xFFFFFFF0 is 11 in 32 bits, which would
  // look like a valid place inside the file. With only the checksum wrong, the whole body, End tag
  // included, can still be inflated, yet damage must be reported.
  const Case cases[] = {
      {"no End tag", SwfBuilder().Tag(9, Bytes(4, 0)).Fws()},
      {"header split by the end", SwfBuilder().Tag(9, Bytes(4, 0)).Raw({0xBF}).Fws()},
      {"long header split by the end", SwfBuilder().Raw({0xBF, 0x00, 0x10}).Fws()},
      {"body runs past the end", SwfBuilder().LongTag(9, Bytes(10, 0)).Raw(Concat({U16(9 << 6 | 63), U32(5000)})).Fws()},
      {"B + L wraps around 32 bits", SwfBuilder().Raw(Concat({U16(9 << 6 | 63), U32(0xFFFFFFF0u), Bytes(20, 0)})).End().Fws()},
      {"zlib stream cut short",
       Concat({test::Text("CWS"), test::U8(10), U32(static_cast<std::uint32_t>(8 + body.size())),
               Bytes(compressed.begin(), compressed.begin() + static_cast<long>(compressed.size() - 8))})},
      {"zlib checksum wrong",
       Concat({test::Text("CWS"), test::U8(10), U32(static_cast<std::uint32_t>(8 + body.size())),
               Bytes(compressed.begin(), compressed.end() - 1), {static_cast<std::uint8_t>(compressed.back() ^ 1)}})},
      {"zlib data corrupt part-way",
       Concat({test::Text("CWS"), test::U8(10), U32(static_cast<std::uint32_t>(8 + body.size())), corrupt})},
  };
  for (const Case& c : cases) {
    Walked w = Walk(c.file);
    EXPECT_TRUE(w.ok) << c.name;
    EXPECT_TRUE(w.damaged()) << c.name;
    EXPECT_EQ(w.ui.messages.size(), 1u) << c.name;
    // Calling back() on an empty vector is undefined, so this check has to end the test first.
    ASSERT_FALSE(w.ui.progress.empty());
    EXPECT_EQ(w.ui.progress.back(), 0) << c.name;
  }
}

TEST(DamagedMovie, CompressedFileLengthFarAboveTheDataIsHarmless) {
  const Bytes body = SwfBuilder().End().Body();
  const Bytes file = Concat({test::Text("CWS"), test::U8(10), U32(0xFFFFFFFFu), test::ZlibCompress(body)});
  Walked w = Walk(file);
  EXPECT_TRUE(w.ok);
  EXPECT_TRUE(w.ui.messages.empty());  // the stream ended cleanly; the movie just was shorter
}

TEST(Dispatch, EveryMediaTagHasAHandlerAndNoOtherDoes) {
  const auto& table = DispatchTable();
  // A tag code has ten bits, so this covers the full range. Adding or removing a handler means
  // changing this list too; End, code 0, counts as handled.
  for (int code = 0; code < 1024; ++code) {
    const bool handled = code == 0 || code == 6 || code == 8 || code == 14 || code == 18 || code == 19 ||
                         code == 20 || code == 21 || code == 35 || code == 45;
    EXPECT_EQ(table[static_cast<std::size_t>(code)] != nullptr, handled) << "code " << code;
  }
}

}  // namespace
}  // namespace quarrimo
